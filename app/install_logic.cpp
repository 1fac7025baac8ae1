#include "app/install_logic.h"

#include <algorithm>
#include <memory>
#include <set>

#include "app/main_layout.h"
#include "codec/entry_names.h"
#include "codec/errors.h"

namespace app {

std::string FormatText(const char* format, const std::string& argument) {
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// ---- TGaugeShare ----

TGaugeShare::TGaugeShare(const std::vector<std::int32_t>& packedSizes)
    : weights_(packedSizes.begin(), packedSizes.end()) {
    for (std::int64_t& w : weights_) {
        w = std::max<std::int64_t>(w, 0);
        total_ += w;
    }
    if (total_ == 0) {
        // Nothing packed at all (empty files only): each entry is one step.
        std::fill(weights_.begin(), weights_.end(), 1);
        total_ = static_cast<std::int64_t>(weights_.size());
    }
}

void TGaugeShare::BeginEntry(std::size_t index) {
    if (index < weights_.size()) current_ = index;
    else current_.reset();
}

int TGaugeShare::EntryProgress(std::int32_t percentage) {
    if (!current_) return value_;
    const std::int64_t p = std::clamp<std::int64_t>(percentage, 0, 100);
    return Update(done_ + weights_[*current_] * p / 100);
}

int TGaugeShare::EndEntry() {
    if (current_) {
        done_ += weights_[*current_];
        ++finished_;
        current_.reset();
    }
    return Update(done_);
}

int TGaugeShare::Update(std::int64_t read) {
    if (total_ <= 0) return value_;
    int value = static_cast<int>(std::min<std::int64_t>(read * 100 / total_, 100));
    // Full only when every entry is done, not while the last one is still being written.
    if (finished_ < weights_.size()) value = std::min(value, 99);
    value_ = std::max(value_, value);
    return value_;
}

// ---- TScreenPace ----

bool TScreenPace::Due(std::uint32_t now, bool forced) {
    if (updated_ && !forced && now - last_ < kInterval) return false;
    updated_ = true;
    last_ = now;
    return true;
}

// ---- TExtraction ----

TExtraction::TExtraction(codec::TArchiveCodec& codec, runtime::IFileSystem& fileSystem, IExtractionView& view,
                         const TProductInfo& product)
    : codec_(codec), fs_(fileSystem), view_(view), product_(product) {}

void TExtraction::ShowProgress(std::int32_t& percentageDone) {
    if (!gauge_) return;
    gauge_->EntryProgress(percentageDone);
    UpdateScreen(false);
}

void TExtraction::UpdateScreen(bool forced) {
    if (!pace_.Due(view_.Milliseconds(), forced)) return;
    if (!entryTextShown_) {
        view_.ShowEntryText(entryText_);
        entryTextShown_ = true;
    }
    if (gauge_) view_.ShowProgress(gauge_->Value());
}

namespace {

// Makes the folders between the backup folder and a backup file (for entries in
// sub-folders), so that the file can be moved or copied there. Results are ignored.
void MakeBackupFolders(runtime::IFileSystem& fs, const std::string& backupFolder, const std::string& backupTarget) {
    std::size_t at = backupFolder.size() + 1;
    for (;;) {
        const std::size_t slash = backupTarget.find('\\', at);
        if (slash == std::string::npos) return;
        const std::string folder = backupTarget.substr(0, slash);
        if (!fs.DirectoryExists(folder)) fs.MakeDir(folder);
        at = slash + 1;
    }
}

// Raises EEntryNameRefused for an entry the setup must not write: a name that leaves the
// installation folder or that no Windows file can have (kirv's rules, codec/entry_names.h),
// or one whose file an earlier entry of this run has written; `identities` holds the
// files of the earlier entries.
void RefuseUnsafeName(const std::string& name, std::set<std::string>& identities) {
    const char* reason = codec::UnsafeNameReason(name);
    if (reason == nullptr) reason = codec::UnwritableNameReason(name);
    if (reason == nullptr && !identities.insert(codec::FileIdentity(name)).second) reason = codec::kSameNameReason;
    if (reason != nullptr) throw codec::EEntryNameRefused(name, reason);
}

}  // namespace

void TExtraction::BackUp(const std::string& target, const std::string& backupFolder, const std::string& name,
                         bool keep) {
    std::string backupTarget = WithBackslash(backupFolder);
    backupTarget += name;
    MakeBackupFolders(fs_, backupFolder, backupTarget);
    if (keep) {
        // A copy does not replace a read-only or hidden file: an earlier backup gives way
        // first, so that the backup is always the file this run replaced.
        fs_.ChangeAttributes(backupTarget, runtime::kAttrNormal);
        fs_.CopyFileTo(target, backupTarget, false);
        return;
    }
    // A move does not replace a file: a backup of that name from an earlier run gives way,
    // so the file this run replaces is always the one kept. It gives way only when it is
    // what stops the move: a file that cannot be moved at all (in use by another program)
    // stays where it is, and so does the earlier backup.
    if (fs_.MoveFileTo(target, backupTarget) || fs_.LastError() != runtime::kErrorAlreadyExists) return;
    fs_.ChangeAttributes(backupTarget, runtime::kAttrNormal);
    fs_.EraseFile(backupTarget);
    fs_.MoveFileTo(target, backupTarget);
}

bool TExtraction::Run(const std::string& destDir, bool backupWanted, std::int32_t& fileCount,
                      std::string& destDirSlash) {
    bool backupReady = false;
    const std::unique_ptr<runtime::TStream> archive = codec_.OpenArchiveResource(texts::kArchiveResource, "");
    codec_.MakeDirectories = true;
    codec_.SetTargetPath(destDir);
    // One reader over the archive: its catalogue first (the entries as a listing finds
    // them), then each entry written from its own data position.
    std::optional<codec::TArchiveReader> reader;
    codec::TCatalogue catalogue;
    if (archive->Size() >= codec::kSmallestArchiveWithEntry) {
        reader.emplace(*archive, codec_.Expansion());
        catalogue = codec::ReadCatalogue(*reader);
    }
    const std::vector<codec::TArchiveEntry>& entries = catalogue.entries;
    fileCount = static_cast<std::int32_t>(entries.size());
    installedBytes_ = 0;
    for (std::size_t i = 0; i < catalogue.walkEnd; ++i)
        installedBytes_ += static_cast<std::uint32_t>(std::max<std::int32_t>(entries[i].header.ExpandedSize, 0));
    destDirSlash = WithBackslash(destDir);
    const std::string backupFolder = destDirSlash + texts::kBackupFolder;
    // In place, as the codec's settings say; the drive's free space counted down by what
    // this run writes; each file one the system makes new (what was at the path has been
    // moved or erased above); and every file as large as its entry says, so that an
    // installation never completes with a file its archive did not hold.
    codec::TEntryWriter writer(fs_, codec_.WriteFlags() | codec::kWriteCountFreeSpace | codec::kWriteFreshFiles |
                                        codec::kWriteWholeSizes);

    std::vector<std::int32_t> packedSizes;
    for (const codec::TArchiveEntry& entry : entries) packedSizes.push_back(entry.header.CompressedSize);
    gauge_.emplace(packedSizes);
    struct ResetGauge {
        std::optional<TGaugeShare>& gauge;
        ~ResetGauge() { gauge.reset(); }
    } resetGauge{gauge_};

    // An error ends the run with the dialog left on the screen: it names the entry that
    // failed and shows the bar as it stood.
    const auto ShownOnError = [this](const auto& step) {
        try {
            step();
        } catch (...) {
            UpdateScreen(true);
            throw;
        }
    };
    // The kept file, and the files of the entries installed so far, as Windows tells files apart.
    const std::string keepIdentity = codec::FileIdentity(product_.KeepFile);
    std::set<std::string> identities;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        const codec::TArchiveEntry& entry = entries[i];
        const std::string& name = entry.name;
        const std::string target = destDirSlash + name;
        // The run's last entry is always shown, its line as it begins and the full bar as it ends.
        const bool last = i + 1 == count;
        // An entry past where the archive's walk ends is listed, never written: nothing
        // is done to the file it names.
        const bool installed = i < catalogue.walkEnd;
        bool keep = false;
        gauge_->BeginEntry(i);
        entryText_ = texts::kExtracting;
        entryText_ += name;
        entryTextShown_ = false;
        UpdateScreen(last);
        view_.ProcessMessages();
        if (view_.QuitRequested()) return false;
        // A refused name fails before anything is done to the file it names.
        if (installed) ShownOnError([&] { RefuseUnsafeName(name, identities); });
        if (installed && fs_.FileExists(target)) {
            if (!keepIdentity.empty() && codec::FileIdentity(name) == keepIdentity) {
                // The question opens over a dialog that is up to date.
                UpdateScreen(true);
                keep = view_.Ask(product_.KeepQuestion, TQuestionType::Confirmation);
                // Asked to end while the question was open: the question went unanswered,
                // so the existing file stays as it is.
                if (view_.QuitRequested()) return false;
            }
            bool backedUp = false;
            if (backupWanted) {
                if (!backupReady) {
                    fs_.MakeDir(backupFolder);
                    if (fs_.DirectoryExists(backupFolder)) backupReady = true;
                }
                if (backupReady) {
                    BackUp(target, backupFolder, name, keep);
                    backedUp = true;
                }
            }
            if (!keep && !backedUp) fs_.EraseFile(target);
        }
        if (installed && !keep) ShownOnError([&] { writer.Write(*reader, entry, codec_.OutputPath(name)); });
        gauge_->EndEntry();
        UpdateScreen(last);
    }
    return true;
}

// ---- the sequence ----

std::string EditorCommandLine(const std::string& windowsFolder, const std::string& destDir, const char* readme) {
    std::string line = "\"" + WithBackslash(windowsFolder);
    line += texts::kEditor;
    line += "\" ";
    line += WithBackslash(destDir);
    line += readme;
    return line;
}

std::string AnswerLine(const char* question, bool yes) {
    std::string line = texts::kLogQuestion;
    line += question;
    line += yes ? texts::kLogAnswerYes : texts::kLogAnswerNo;
    return line;
}

std::string ErrorLine(const char* message) {
    std::string line = texts::kLogError;
    line += message != nullptr ? message : texts::kLogUnknownError;
    return line;
}

namespace {

// A line of the log: a text and the value after it.
void LogLine(ISetupLog& log, const char* text, const char* value = "") {
    std::string line = text;
    line += value;
    log.Line(line);
}

bool AskLogged(ISetupSteps& steps, ISetupLog& log, const char* question, TQuestionType type) {
    const bool yes = steps.Ask(question, type);
    log.Line(AnswerLine(question, yes));
    return yes;
}

// Once the program has been asked to end, the log says so.
bool AskedToEnd(ISetupSteps& steps, ISetupLog& log) {
    if (!steps.QuitRequested()) return false;
    LogLine(log, texts::kLogAskedToEnd);
    return true;
}

// The steps of the sequence, each question and what was done in the log.
TOutcome LoggedSequence(const std::string& typedDestination, runtime::IFileSystem& fileSystem, ISetupSteps& steps,
                        const TProductInfo& product, std::string& destDir, bool& backupWanted, ISetupLog& log) {
    destDir = typedDestination;
    LogLine(log, texts::kLogDestination, destDir.c_str());
    const TInstalledEntry installed = steps.InstalledEntry();
    if (OlderThanInstalled(product, installed) &&
        !AskLogged(steps, log, OlderVersionText(texts::kOlderVersionQuestion, product, installed).c_str(),
                   TQuestionType::Confirmation)) {
        log.Line(OlderVersionText(texts::kOlderVersionRefused, product, installed));
        return TOutcome::NewerInstalled;
    }
    if (!fileSystem.DirectoryExists(destDir)) {
        if (!AskLogged(steps, log, FormatText(texts::kCreateFolderQuestion, destDir).c_str(),
                       TQuestionType::Confirmation))
            return TOutcome::Cancelled;
        // One level only; when the parents are missing too this fails, and the folders
        // are made as the first file is written.
        LogLine(log, fileSystem.MakeDir(destDir) ? texts::kLogFolderMade : texts::kLogFolderLater, destDir.c_str());
    }
    steps.HideDestinationPanel();
    backupWanted = AskLogged(steps, log, texts::kBackupQuestion, TQuestionType::Confirmation);
    if (AskedToEnd(steps, log)) return TOutcome::Cancelled;
    steps.CreateProgressDialog();
    LogLine(log, texts::kLogInstalling, destDir.c_str());
    const bool completed = steps.ExtractFiles();
    steps.DestroyProgressDialog();
    if (AskedToEnd(steps, log) || !completed) return TOutcome::Cancelled;
    LogLine(log, texts::kLogFilesInstalled);
    steps.RegisterInstallation();
    LogLine(log, texts::kLogRegistered);
    if (*product.ProgramFile != '\0' && AskLogged(steps, log, texts::kShortcutQuestion, TQuestionType::Confirmation))
        LogLine(log, texts::kLogShortcut, steps.AddStartMenuShortcut().c_str());
    if (AskedToEnd(steps, log)) return TOutcome::Cancelled;
    if (*product.Readme != '\0' && AskLogged(steps, log, texts::kReadmeQuestion, TQuestionType::Information)) {
        const std::string commandLine = EditorCommandLine(steps.WindowsFolder(), destDir, product.Readme);
        steps.StartProgram(commandLine);
        LogLine(log, texts::kLogReadme, commandLine.c_str());
    }
    if (AskedToEnd(steps, log)) return TOutcome::Cancelled;
    LogLine(log, texts::kLogComplete);
    steps.ShowMessage(product.Complete);
    steps.Terminate();
    return TOutcome::Completed;
}

}  // namespace

TOutcome InstallSequence(const std::string& typedDestination, runtime::IFileSystem& fileSystem, ISetupSteps& steps,
                         const TProductInfo& product, std::string& destDir, bool& backupWanted, ISetupLog& log) {
    try {
        return LoggedSequence(typedDestination, fileSystem, steps, product, destDir, backupWanted, log);
    } catch (const std::exception& e) {
        log.Line(ErrorLine(e.what()));
        throw;
    } catch (...) {
        log.Line(ErrorLine(nullptr));
        throw;
    }
}

}  // namespace app
