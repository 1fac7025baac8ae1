/*
 * Undoes an installation by its record: files first, then shortcuts, the registry entry, the
 * record and last the folders. UndoFile settles one file and its backup and reports whether
 * anything is still to undo; Uninstall collects those leftovers in a second record, and whether
 * that one is empty decides between finishing and keeping record and entry for another run. Files
 * the user changed are named but do not hold up the finish. The record goes only after the entry,
 * so that a failure on the way leaves something to run again from.
 */
#include "app/uninstall_logic.h"

#include <algorithm>
#include <memory>

#include "app/main_layout.h"
#include "codec/entry_writer.h"
#include "runtime/exception.h"

namespace app {

namespace {

// Only the first %s is replaced, and the argument is not searched again, so a title that holds %s
// is harmless.
std::string Format(const char* format, const std::string& argument) {
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// Erases a file the installation left, whatever attributes it has; on failure they stay.
bool EraseOurs(runtime::IFileSystem& fs, const std::string& path) {
    const std::int64_t attributes = fs.ReadAttributes(path);
    // The sign is tested first because a negative result is no attribute set: -1 has every bit on
    // and would pass for read-only.
    const bool readOnly = attributes >= 0 && (attributes & runtime::kAttrReadOnly) != 0;
    if (readOnly) fs.ChangeAttributes(path, runtime::kAttrNormal);
    if (fs.EraseFile(path)) return true;
    if (readOnly) fs.ChangeAttributes(path, static_cast<std::uint32_t>(attributes));
    return false;
}

// Puts a backup back at its file's name, making the folders on the way that are missing.
bool PutBack(runtime::IFileSystem& fs, const std::string& backup, const std::string& path) {
    if (fs.MoveFileTo(backup, path)) return true;
    // Only a missing folder is worth a second try; after another error, making folders would not
    // help.
    if (fs.LastError() != runtime::kErrorPathNotFound) return false;
    try {
        codec::ForceDirs(fs, codec::ExtractFilePath(path));
    } catch (const runtime::Exception&) {
        return false;
    }
    return fs.MoveFileTo(backup, path);
}

// Removes a file of the installation when it still holds what it was left with.
TUndone RemoveUnchanged(runtime::IFileSystem& fs, const std::string& path, const TRecordedFile& file,
                        const std::string& name, ISetupLog& log, TLeftFiles& left) {
    const TFileMatch match = MatchFile(fs, path, file.size, file.crc);
    // A file already gone counts as undone, which lets a later run pass over it and still put its
    // backup back.
    if (match == TFileMatch::Missing) return TUndone::Done;
    if (match == TFileMatch::Changed) {
        LogName(log, texts::kLogChanged, name);
        left.changed.push_back(path);
        return TUndone::Changed;
    }
    if (match == TFileMatch::Same && EraseOurs(fs, path)) {
        LogName(log, texts::kLogRemoved, name);
        return TUndone::Done;
    }
    // Reached when the erase failed and also when the match was neither missing, changed nor same;
    // both are kept for another run.
    LogName(log, texts::kLogInUse, name);
    left.inUse.push_back(path);
    return TUndone::InUse;
}

// Deepest first: more parts first, the record's order among folders of the same depth.
// (Level by level: a stable sort would bring the library's temporary buffers into the setup,
// which links this file for UndoFile.)
std::vector<std::string> DeepestFirst(const std::vector<std::string>& folders) {
    const auto depth = [](const std::string& folder) {
        return std::count(folder.begin(), folder.end(), '\\') - (!folder.empty() && folder.back() == '\\' ? 1 : 0);
    };
    std::ptrdiff_t deepest = 0;
    for (const std::string& folder : folders) deepest = std::max(deepest, depth(folder));
    std::vector<std::string> sorted;
    // Each level walks the record backwards, so C:\A, C:\A\X, C:\A\Y come out as C:\A\Y, C:\A\X,
    // C:\A. A folder thus follows everything below it, as removing only empty folders requires.
    for (std::ptrdiff_t level = deepest; level >= 0; --level)
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            if (depth(*folder) == level) sorted.push_back(*folder);
    return sorted;
}

}  // namespace

void LogName(ISetupLog& log, const char* what, const std::string& name, const char* between,
             const std::string* more) {
    std::string line = what;
    line += name;
    if (between != nullptr) line += between;
    if (more != nullptr) line += *more;
    log.Line(line);
}

IUninstallView& SilentUninstallView() {
    struct TSilent final : IUninstallView {
        bool Ask(const std::string&) override { return true; }
        void ShowProgress(const std::string&, int) override {}
        void ShowMessage(const std::string&) override {}
    };
    // One shared instance is enough, since it holds no state.
    static TSilent silent;
    return silent;
}

TUndone UndoFile(runtime::IFileSystem& fs, const std::string& folder, const TRecordedFile& file, ISetupLog& log,
                 TLeftFiles& left) {
    const std::string slash = WithBackslash(folder);
    const std::string path = slash + file.name;
    switch (file.kind) {
    case TFileKind::Kept:
        LogName(log, texts::kLogKept, file.name);
        return TUndone::Done;
    case TFileKind::Copy:
        return RemoveUnchanged(fs, path, file, file.name, log, left);
    // A saved file is the user's own, so it is never erased, only reported while it exists.
    case TFileKind::Saved:
        if (!fs.FileExists(path)) return TUndone::Done;
        LogName(log, texts::kLogSavedLeft, file.name);
        left.changed.push_back(path);
        return TUndone::Changed;
    case TFileKind::Written:
        break;
    }
    // A file the run never created is not the installation's: it stays as a changed one.
    TUndone undone = TUndone::Done;
    if (file.created) {
        undone = RemoveUnchanged(fs, path, file, file.name, log, left);
    } else if (fs.FileExists(path)) {
        LogName(log, texts::kLogChanged, file.name);
        left.changed.push_back(path);
        undone = TUndone::Changed;
    }
    if (file.replaced != TReplaced::BackedUp) return undone;
    const std::string backup = slash + file.backup;
    // The backup cannot go back while the file is still in its place; the record keeps both for
    // the next run.
    if (undone == TUndone::InUse) return undone;
    if (!fs.FileExists(backup)) {
        LogName(log, texts::kLogBackupMissing, file.backup);
        return undone;
    }
    // Restoring here would overwrite the user's changes, so the backup stays and is named beside
    // the file.
    if (undone == TUndone::Changed) {
        LogName(log, texts::kLogBackupLeft, file.backup);
        left.changed.push_back(backup);
        return undone;
    }
    if (PutBack(fs, backup, path)) {
        LogName(log, texts::kLogRestored, file.name);
        return TUndone::Done;
    }
    LogName(log, texts::kLogInUse, file.backup);
    // By now the file itself is gone. The next run finds it missing, takes that as done and comes
    // straight back to this backup.
    left.inUse.push_back(backup);
    return TUndone::InUse;
}

TUninstallOutcome Uninstall(const std::string& folder, runtime::IFileSystem& fs, IUninstallView& view,
                            IUninstallEntry& entry, IShortcutTargets& shortcuts, ISetupLog& log) {
    TUninstallOutcome outcome;
    const std::string slash = WithBackslash(folder);
    const std::string recordPath = slash + record::kRecordFile;
    // The log gets the message's first line; its lists are there line by line already.
    const auto show = [&](std::string message) {
        // Without a line break find gives npos, and substr then takes the whole message.
        log.Line(message.substr(0, message.find('\n')));
        view.ShowMessage(message);
        outcome.message = std::move(message);
    };

    TRecordReading reading = ReadRecord(fs, folder);
    if (reading.state == TRecordState::Missing) {
        show(Format(texts::kRecordMissing, recordPath));
        // The result is still Refused, its default, as it is for a damaged record.
        return outcome;
    }
    if (reading.state == TRecordState::Damaged) {
        show(Format(texts::kRecordDamaged, recordPath) + reading.problem);
        return outcome;
    }
    const TInstallRecord& installed = reading.record;
    if (!view.Ask(Format(texts::kUninstallQuestion, installed.title))) {
        outcome.result = TUninstallResult::Cancelled;
        return outcome;
    }

    // What is left to undo once the files and shortcuts are done.
    TInstallRecord left = installed;
    left.files.clear();
    left.shortcuts.clear();
    // The extra step avoids a division by zero for an empty record and keeps the bar below 100
    // until the end: three files and one shortcut give 0, 20, 40, 60, 80.
    const std::size_t steps = installed.files.size() + installed.shortcuts.size() + 1;
    std::size_t done = 0;
    const auto progress = [&](const std::string& name) {
        view.ShowProgress(texts::kUninstallRemoving + name, static_cast<int>(done * 100 / steps));
        ++done;
    };
    for (const TRecordedFile& file : installed.files) {
        progress(file.name);
        // Only InUse is carried over. A changed file is settled by being left, and keeping it
        // would make every later run partial too.
        if (UndoFile(fs, folder, file, log, outcome.left) == TUndone::InUse) left.files.push_back(file);
    }
    for (const TRecordedShortcut& shortcut : installed.shortcuts) {
        progress(shortcut.link);
        if (!fs.FileExists(shortcut.link)) continue;
        // A shortcut the user pointed elsewhere is left and not recorded, so it does not make the
        // result partial. An unreadable target comes back empty and normally ends here as well.
        if (!SamePath(shortcuts.TargetOf(shortcut.link), shortcut.target)) {
            LogName(log, texts::kLogShortcutLeft, shortcut.link);
        } else if (EraseOurs(fs, shortcut.link)) {
            LogName(log, texts::kLogShortcutRemoved, shortcut.link);
        } else {
            LogName(log, texts::kLogInUse, shortcut.link);
            outcome.left.inUse.push_back(shortcut.link);
            left.shortcuts.push_back(shortcut);
        }
    }

    const bool everything = left.files.empty() && left.shortcuts.empty();
    if (!everything) {
        // The uninstall is to run again: the record says what is left, the entry stays.
        SaveRecord(fs, folder, left);
        LogName(log, texts::kLogRecordKept, recordPath);
        LogName(log, texts::kLogEntryKept, installed.productId);
    } else {
        try {
            entry.RemoveEntry(installed.productId);
        } catch (...) {
            // Nothing is left but the entry and the folders: the next run finds only them.
            SaveRecord(fs, folder, left);
            throw;
        }
        outcome.entryRemoved = true;
        LogName(log, texts::kLogEntryRemoved, installed.productId);
        // A leftover of this name would keep the installation folder from becoming empty.
        fs.EraseFile(slash + record::kNewRecordFile);
        // A record that is already gone counts as removed, although erasing it fails.
        outcome.recordRemoved = fs.EraseFile(recordPath) || !fs.FileExists(recordPath);
        if (outcome.recordRemoved) LogName(log, texts::kLogRemoved, recordPath);
    }
    // This runs after a partial uninstall too, so folders that did become empty are cleared at
    // once.
    for (const std::string& made : DeepestFirst(installed.folders)) {
        // The folder that holds the record stays with it.
        if (!everything && SamePath(made, folder)) {
            outcome.foldersLeft.push_back(made);
            continue;
        }
        if (!fs.DirectoryExists(made)) continue;
        if (fs.RemoveDir(made)) {
            LogName(log, texts::kLogFolderRemoved, made);
        } else {
            LogName(log, texts::kLogFolderLeft, made);
            // With everything undone, the installation folder can still land here because of a
            // file outside the record, such as the running uninstaller; the caller gets it by this
            // list.
            outcome.foldersLeft.push_back(made);
        }
    }
    view.ShowProgress(texts::kUninstallRemoving, 100);

    outcome.result = everything ? TUninstallResult::Removed : TUninstallResult::Partial;
    // The summary has no line break before the lists, so show logs just this sentence.
    std::string message = Format(everything ? texts::kUninstallComplete : texts::kUninstallPartial, installed.title);
    if (!outcome.left.changed.empty()) {
        message += "\n\n";
        message += texts::kUninstallChanged;
        for (const std::string& path : outcome.left.changed) message += "\n" + path;
    }
    if (!outcome.left.inUse.empty()) {
        message += "\n\n";
        message += texts::kUninstallInUse;
        for (const std::string& path : outcome.left.inUse) message += "\n" + path;
    }
    show(std::move(message));
    return outcome;
}

}  // namespace app
