#include "app/install_logic.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/main_layout.h"
#include "app/uninstall_logic.h"
#include "app/uninstaller_file.h"
#include "codec/entry_names.h"
#include "codec/errors.h"
#include "runtime/ascii.h"

namespace app {

std::string FormatText(const char* format, std::string_view argument) {
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

std::string FormatText(const char* format, std::string_view argument, std::initializer_list<std::size_t> numbers) {
    std::string text = FormatText(format, argument);
    for (const std::size_t number : numbers) {
        const std::size_t at = text.find("%d");
        if (at == std::string::npos) break;
        std::string digits;
        runtime::AppendDecimal(digits, static_cast<std::uint32_t>(number));
        text.replace(at, 2, digits);
    }
    return text;
}

// ---- The destination's check ----

namespace {

bool AllowedInPath(std::size_t at, char c, char first) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    // A colon only after a drive letter at the start.
    if (c == ':') return at == 1 && runtime::UpperAscii(first) >= 'A' && runtime::UpperAscii(first) <= 'Z';
    return c != '*' && c != '?' && c != '"' && c != '<' && c != '>' && c != '|';
}

}  // namespace

std::string DestinationRefusal(const std::string& destination, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < destination.size(); ++i)
        if (!AllowedInPath(i, destination[i], destination[0]))
            return FormatText(texts::kRefusedCharacters, destination);
    const std::string slash = WithBackslash(destination);
    // The setup's own files in the destination count as entries do.
    std::size_t longestName = std::max(std::strlen(record::kNewRecordFile), std::strlen(texts::kUninstallerPartName));
    std::size_t longestFolder = destination.size();
    for (const std::string& name : names) {
        longestName = std::max(longestName, name.size());
        const std::size_t folderEnd = name.rfind('\\');
        if (folderEnd != std::string::npos) longestFolder = std::max(longestFolder, slash.size() + folderEnd);
    }
    if (slash.size() + longestName > kMaxPathLength)
        return FormatText(texts::kRefusedLongPath, destination, {slash.size() + longestName, kMaxPathLength});
    if (longestFolder > kMaxFolderLength)
        return FormatText(texts::kRefusedLongFolder, destination, {longestFolder, kMaxFolderLength});
    return {};
}

std::vector<std::string> ArchiveEntryNames(codec::TArchiveCodec& codec) {
    const std::unique_ptr<runtime::TStream> archive = codec.OpenArchiveResource(texts::kArchiveResource, "");
    std::vector<std::string> names;
    if (archive->Size() < codec::kSmallestArchiveWithEntry) return names;
    codec::TArchiveReader reader(*archive, codec.Expansion());
    codec::TCatalogue catalogue = codec::ReadCatalogue(reader);
    for (std::size_t i = 0; i < catalogue.walkEnd; ++i) names.push_back(std::move(catalogue.entries[i].name));
    return names;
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

// ---- TFileNames ----

const std::size_t* TFileNames::Find(const std::string& name) const {
    const std::string identity = codec::FileIdentity(name);
    const std::size_t at = LowerBound(identity);
    if (at == sorted_.size() || identities_[sorted_[at]] != identity) return nullptr;
    return &numbers_[sorted_[at]];
}

bool TFileNames::Insert(const std::string& name, std::size_t number) {
    std::string identity = codec::FileIdentity(name);
    const std::size_t at = LowerBound(identity);
    if (at != sorted_.size() && identities_[sorted_[at]] == identity) return false;
    identities_.push_back(std::move(identity));
    numbers_.push_back(number);
    sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(at), identities_.size() - 1);
    return true;
}

void TFileNames::Clear() {
    identities_.clear();
    numbers_.clear();
    sorted_.clear();
}

std::size_t TFileNames::LowerBound(const std::string& identity) const {
    std::size_t low = 0;
    std::size_t high = sorted_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (identities_[sorted_[middle]] < identity) low = middle + 1;
        else high = middle;
    }
    return low;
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
                         const TProductInfo& product, TInstallRecord* record, ISetupLog& log)
    : codec_(codec), fs_(fileSystem), view_(view), product_(product), record_(record), log_(log) {}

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

// Where the folders of a path that can be made begin: past a drive's root ("C:\\"), a
// UNC name's share ("\\\\server\\share\\") or a leading backslash.
std::size_t FirstFolder(const std::string& folder) {
    if (folder.size() >= 2 && folder[1] == ':') return folder.size() > 2 && folder[2] == '\\' ? 3 : 2;
    if (folder.rfind("\\\\", 0) == 0) {
        const std::size_t share = folder.find('\\', 2);
        const std::size_t end = share == std::string::npos ? share : folder.find('\\', share + 1);
        return end == std::string::npos ? folder.size() : end + 1;
    }
    return !folder.empty() && folder[0] == '\\' ? 1 : 0;
}

// Raises EEntryNameRefused for an entry the setup must not write: a name that leaves the
// installation folder or that no Windows file can have (kirv's rules, codec/entry_names.h),
// or one whose file an earlier entry of this run has written; `written` holds the files
// of the earlier entries.
void RefuseUnsafeName(const std::string& name, TFileNames& written) {
    const char* reason = codec::UnsafeNameReason(name);
    if (reason == nullptr) reason = codec::UnwritableNameReason(name);
    if (reason == nullptr && !written.Insert(name)) reason = codec::kSameNameReason;
    if (reason != nullptr) throw codec::EEntryNameRefused(name, reason);
}

}  // namespace

bool TExtraction::BackUp(const std::string& target, const std::string& backupFolder, const std::string& backup,
                         bool keep) {
    const std::string backupTarget = destDirSlash_ + backup;
    // The folders between the backup folder and the backup (for entries in sub-folders),
    // so that the file can be moved or copied there; failures are ignored.
    for (std::size_t slash = backupTarget.find('\\', backupFolder.size() + 1); slash != std::string::npos;
         slash = backupTarget.find('\\', slash + 1)) {
        const std::string folder = backupTarget.substr(0, slash);
        if (!fs_.DirectoryExists(folder) && fs_.MakeDir(folder)) RecordFolder(folder);
    }
    if (keep) {
        // A copy does not replace a read-only or hidden file: an earlier backup gives way
        // first, so that the backup is always the file this run replaced.
        fs_.ChangeAttributes(backupTarget, runtime::kAttrNormal);
        return fs_.CopyFileTo(target, backupTarget, false);
    }
    // A move does not replace a file: a backup of that name from an earlier run gives way,
    // so the file this run replaces is always the one kept. It gives way only when it is
    // what stops the move: a file that cannot be moved at all (in use by another program)
    // stays where it is, and so does the earlier backup.
    if (fs_.MoveFileTo(target, backupTarget)) return true;
    if (fs_.LastError() != runtime::kErrorAlreadyExists) return false;
    fs_.ChangeAttributes(backupTarget, runtime::kAttrNormal);
    fs_.EraseFile(backupTarget);
    return fs_.MoveFileTo(target, backupTarget);
}

// ---- the record ----

void TExtraction::BeginRecord(const std::string& destDir) {
    TInstallRecord& record = *record_;
    TRecordReading previous = ReadRecord(fs_, destDirSlash_);
    record.folder = destDir;
    record.files.clear();
    record.folders.clear();
    record.shortcuts.clear();
    recorded_.Clear();
    backups_.Clear();
    recordFolders_.Clear();
    knownFolders_.Clear();
    if (previous.state == TRecordState::Damaged) {
        const std::string problem = previous.problem;
        LogName(log_, texts::kLogRecordDamaged, destDirSlash_ + record::kRecordFile, ": ", &problem);
    } else if (previous.state == TRecordState::Read &&
               !runtime::SameTextAscii(previous.record.productId, record.productId)) {
        LogName(log_, texts::kLogRecordOther, previous.record.title);
    } else if (previous.state == TRecordState::Read) {
        LogName(log_, texts::kLogRecordTaken, previous.record.title);
        for (TRecordedFile& file : previous.record.files) AddRecorded(std::move(file));
        for (const std::string& folder : previous.record.folders) RecordFolder(folder);
        record.shortcuts = std::move(previous.record.shortcuts);
    }
    previousFiles_ = record.files.size();
}

void TExtraction::AddRecorded(TFileKind kind, const std::string& name, std::uint32_t size, std::uint32_t crc) {
    AddRecorded({.kind = kind, .name = name, .size = size, .crc = crc, .backup = {}});
}

void TExtraction::AddRecorded(TRecordedFile&& file) {
    const std::size_t index = record_->files.size();
    if (file.kind == TFileKind::Written || file.kind == TFileKind::Kept) {
        recorded_.Insert(file.name, index);
        if (file.replaced == TReplaced::BackedUp) backups_.Insert(file.backup);
    } else {
        backups_.Insert(file.name);
    }
    record_->files.push_back(std::move(file));
}

std::string TExtraction::BackupName(const std::string& name) {
    std::string own = texts::kBackupFolder;
    own += '\\';
    own += name;
    std::string backup = own;
    for (std::uint32_t n = 2; record_ && !backups_.Insert(backup); ++n) {
        backup = own;
        backup += ".~";
        runtime::AppendDecimal(backup, n);
    }
    return backup;
}

void TExtraction::RecordKept(const std::string& name, const TBefore& before) {
    if (!Recorded(name)) AddRecorded(TFileKind::Kept, name);
    TFileDigest copy;
    if (!before.backup.empty() && DigestFile(fs_, destDirSlash_ + before.backup, copy))
        AddRecorded(TFileKind::Copy, before.backup, copy.size, copy.crc);
}

void TExtraction::RecordWritten(const std::string& name, const TBefore& before, const codec::TWriteDigest& digest) {
    // Nothing done for it: the record stays as it was.
    if (!digest.created && before.backup.empty() && !before.erased) return;
    TRecordedFile file{.kind = TFileKind::Written, .name = name, .created = digest.created, .backup = {}};
    if (digest.created) {
        file.size = static_cast<std::uint32_t>(digest.size);
        file.crc = digest.crc;
    }
    const std::size_t* index = Recorded(name);
    if (index != nullptr && record_->files[*index].kind == TFileKind::Written) {
        // What the first installation replaced stays the one to undo.
        const TRecordedFile& previous = record_->files[*index];
        file.replaced = previous.replaced;
        file.backup = previous.backup;
        if (!before.backup.empty() && file.replaced == TReplaced::BackedUp) {
            AddRecorded(TFileKind::Saved, before.backup);
        } else if (!before.backup.empty()) {
            file.replaced = TReplaced::BackedUp;
            file.backup = before.backup;
        } else if (before.erased && !before.ours && file.replaced == TReplaced::Nothing) {
            file.replaced = TReplaced::Erased;
        }
    } else {
        file.replaced = !before.backup.empty() ? TReplaced::BackedUp
                        : before.erased        ? TReplaced::Erased
                                               : TReplaced::Nothing;
        file.backup = before.backup;
    }
    if (file.replaced == TReplaced::BackedUp) backups_.Insert(file.backup);
    if (index != nullptr) record_->files[*index] = std::move(file);
    else AddRecorded(std::move(file));
}

void TExtraction::MissingFolders(const std::string& path, std::vector<std::string>& missing) {
    const std::string folder = codec::ExtractFilePath(path);
    const std::size_t first = FirstFolder(folder);
    if (folder.size() <= first) return;
    // The folder of the entry before is the common case: known with all above it.
    if (knownFolders_.Contains(folder)) return;
    for (std::size_t at = folder.find('\\', first); at != std::string::npos; at = folder.find('\\', at + 1)) {
        const std::string above = folder.substr(0, at);
        if (!knownFolders_.Insert(above)) continue;
        if (!fs_.DirectoryExists(above)) missing.push_back(above);
    }
}

void TExtraction::RecordFolder(const std::string& folder) {
    if (!record_) return;
    knownFolders_.Insert(folder);
    if (recordFolders_.Insert(folder)) record_->folders.push_back(folder);
}

void TExtraction::UndoDropped(const TFileNames& carried) {
    TLeftFiles left;
    std::vector<TRecordedFile>& files = record_->files;
    // The files undone leave the record once every file is done, so that an error on the
    // way leaves the record as it was.
    std::vector<std::size_t> undone;
    for (std::size_t i = 0; i < previousFiles_; ++i) {
        const TRecordedFile& file = files[i];
        if (file.kind != TFileKind::Written || carried.Contains(file.name)) continue;
        LogName(log_, texts::kLogDropped, file.name);
        if (UndoFile(fs_, destDirSlash_, file, log_, left) == TUndone::Done) undone.push_back(i);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0, next = 0; i < files.size(); ++i) {
        if (next < undone.size() && undone[next] == i) {
            ++next;
            continue;
        }
        if (kept != i) files[kept] = std::move(files[i]);
        ++kept;
    }
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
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
    destDirSlash_ = destDirSlash;
    const std::string backupFolder = destDirSlash + texts::kBackupFolder;
    if (record_) BeginRecord(destDir);
    // In place, as the codec's settings say; the drive's free space counted down by what
    // this run writes; each file one the system makes new (what was at the path has been
    // moved or erased above); every file as large as its entry says, so that an
    // installation never completes with a file its archive did not hold; and the bytes of
    // each summed for the record as they are written.
    codec::TEntryWriter writer(fs_, codec_.WriteFlags() | codec::kWriteCountFreeSpace | codec::kWriteFreshFiles |
                                        codec::kWriteWholeSizes | (record_ ? codec::kWriteDigest : 0u));

    std::vector<std::int32_t> packedSizes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) packedSizes[i] = entries[i].header.CompressedSize;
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
    // The kept file as Windows tells files apart, and the files of the entries installed so far.
    const std::string keepIdentity = codec::FileIdentity(product_.KeepFile);
    TFileNames installedFiles;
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
        if (installed) ShownOnError([&] { RefuseUnsafeName(name, installedFiles); });
        TBefore before;
        if (installed && fs_.FileExists(target)) {
            if (!keepIdentity.empty() && codec::FileIdentity(name) == keepIdentity) {
                // The question opens over a dialog that is up to date.
                UpdateScreen(true);
                keep = view_.Ask(product_.KeepQuestion, TQuestionType::Confirmation);
                // Asked to end while the question was open: the question went unanswered,
                // so the existing file stays as it is.
                if (view_.QuitRequested()) return false;
            }
            // The previous version's file as it wrote it is the product's, not the user's:
            // replaced without a backup.
            if (const std::size_t* recorded = record_ && !keep ? Recorded(name) : nullptr) {
                const TRecordedFile& file = record_->files[*recorded];
                before.ours = file.kind == TFileKind::Written && file.created &&
                              MatchFile(fs_, target, file.size, file.crc) == TFileMatch::Same;
            }
            bool backedUp = false;
            if (backupWanted && !before.ours) {
                if (!backupReady) {
                    if (fs_.MakeDir(backupFolder)) RecordFolder(backupFolder);
                    if (fs_.DirectoryExists(backupFolder)) backupReady = true;
                }
                if (backupReady) {
                    const std::string backup = BackupName(name);
                    if (BackUp(target, backupFolder, backup, keep)) {
                        before.backup = backup;
                        LogName(log_, keep ? texts::kLogCopied : texts::kLogBackedUp, name, texts::kLogBackupAs,
                                &before.backup);
                    }
                    backedUp = true;
                }
            }
            if (!keep && !backedUp) {
                before.erased = fs_.EraseFile(target);
                if (before.erased) LogName(log_, before.ours ? texts::kLogPrevious : texts::kLogErased, name);
            }
        }
        if (installed && keep) {
            LogName(log_, texts::kLogKeptFile, name);
            if (record_) RecordKept(name, before);
        }
        if (installed && !keep) {
            const std::string path = codec_.OutputPath(name);
            std::vector<std::string> missing;
            if (record_) MissingFolders(path, missing);
            // What was done for the entry is recorded however its writing ends.
            const auto record = [&](bool failed) {
                if (!record_) return;
                for (const std::string& folder : missing)
                    if (!failed || fs_.DirectoryExists(folder)) RecordFolder(folder);
                RecordWritten(name, before, writer.Digest());
            };
            ShownOnError([&] {
                codec::TEntryWriter::TResult written;
                try {
                    written = writer.Write(*reader, entry, path);
                } catch (...) {
                    record(true);
                    throw;
                }
                record(false);
                LogName(log_, written == codec::TEntryWriter::TResult::Written ? texts::kLogInstalled : texts::kLogSkipped,
                        name);
            });
        }
        if (!installed) LogName(log_, texts::kLogPastEnd, name);
        gauge_->EndEntry();
        UpdateScreen(last);
    }
    if (record_) UndoDropped(installedFiles);
    return true;
}

// ---- the sequence ----

std::string EditorCommandLine(const std::string& windowsFolder, const std::string& destDir, const char* readme) {
    std::string line = "\"";
    line += WithBackslash(windowsFolder);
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

void LogCurrentError(ISetupLog& log) {
    // (The exception stays while the caller's handler runs, its message with it.)
    const char* message = nullptr;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    log.Line(ErrorLine(message));
}

TInstallRecord NewInstallRecord(const TProductInfo& product) {
    TInstallRecord record;
    record.productId = product.Id;
    record.title = product.Title;
    record.version = product.Version;
    return record;
}

void SaveInstallation(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources, TInstallRecord& record,
                      bool destinationMade) {
    // The extraction did not begin: nothing of it to save.
    if (record.folder.empty()) return;
    if (destinationMade) {
        bool listed = false;
        for (const std::string& folder : record.folders) listed = listed || SamePath(folder, record.folder);
        if (!listed) record.folders.insert(record.folders.begin(), record.folder);
    }
    if (record.Empty()) return;
    SaveRecord(fileSystem, record.folder, record);
    WriteUninstaller(resources, fileSystem, record.folder);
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

// The sequence from the extraction on, each question and what was done in the log.
TOutcome InstallAndAsk(ISetupSteps& steps, const TProductInfo& product, const std::string& destDir, ISetupLog& log) {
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
    return TOutcome::Completed;
}

// The steps of the sequence, each question and what was done in the log.
TOutcome LoggedSequence(const std::string& typedDestination, runtime::IFileSystem& fileSystem, ISetupSteps& steps,
                        const TProductInfo& product, std::string& destDir, bool& backupWanted, ISetupLog& log) {
    destDir = typedDestination;
    LogLine(log, texts::kLogDestination, destDir.c_str());
    const std::string refusal = DestinationRefusal(destDir, steps.EntryNames());
    if (!refusal.empty()) {
        LogLine(log, texts::kLogRefused, refusal.c_str());
        steps.ShowRefusal(refusal.c_str());
        return TOutcome::Failed;
    }
    const TInstalledEntry installed = steps.InstalledEntry();
    if (OlderThanInstalled(product, installed) &&
        !AskLogged(steps, log, OlderVersionText(texts::kOlderVersionQuestion, product, installed).c_str(),
                   TQuestionType::Confirmation)) {
        log.Line(OlderVersionText(texts::kOlderVersionRefused, product, installed));
        return TOutcome::NewerInstalled;
    }
    bool destinationMade = false;
    if (!fileSystem.DirectoryExists(destDir)) {
        if (!AskLogged(steps, log, FormatText(texts::kCreateFolderQuestion, destDir).c_str(),
                       TQuestionType::Confirmation))
            return TOutcome::Cancelled;
        // One level only; when the parents are missing too this fails, and the folders
        // are made as the first file is written.
        destinationMade = fileSystem.MakeDir(destDir);
        LogLine(log, destinationMade ? texts::kLogFolderMade : texts::kLogFolderLater, destDir.c_str());
    }
    steps.HideDestinationPanel();
    backupWanted = AskLogged(steps, log, texts::kBackupQuestion, TQuestionType::Confirmation);
    if (AskedToEnd(steps, log)) return TOutcome::Cancelled;
    steps.CreateProgressDialog();
    // From here on files are written: what was done is recorded however the sequence
    // ends. A record that cannot be saved then does not hide the error that ended it.
    TOutcome outcome = TOutcome::Cancelled;
    try {
        outcome = InstallAndAsk(steps, product, destDir, log);
    } catch (...) {
        try {
            steps.SaveInstallRecord(destinationMade);
        } catch (...) {
        }
        throw;
    }
    steps.SaveInstallRecord(destinationMade);
    if (outcome != TOutcome::Completed) return outcome;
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
    } catch (...) {
        LogCurrentError(log);
        throw;
    }
}

}  // namespace app
