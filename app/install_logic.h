// The installation without its windows: the sequence behind the destination panel's
// Continue (folder, questions, extraction, shortcut, README, completion), the extraction
// loop with its keep and backup rules, the progress bar's arithmetic and the editor's
// command line. Portable: files go through the file-system seam, the user's answers and
// what the windows show through the small interfaces below, so that all of it runs
// natively against the memory file system with scripted answers. The forms (TfrmMain,
// TfrmCopy) implement the interfaces with real dialogs and controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/install_record.h"
#include "app/product_info.h"
#include "app/setup_log.h"
#include "app/setup_outcome.h"
#include "app/uninstall_entry.h"
#include "codec/archive_codec.h"
#include "runtime/file_system.h"
#include "runtime/resources.h"

namespace app {

namespace texts {
inline constexpr const char* kCreateFolderQuestion = "The directory %s does not exist. Create it?";
inline constexpr const char* kBackupQuestion = "Do you want to backup replaced files ?";
inline constexpr const char* kShortcutQuestion = "Add a shortcut to the Start Menu?";
inline constexpr const char* kReadmeQuestion = "Do you want to view the README file now?";
inline constexpr const char* kExtracting = "Extracting: ";
inline constexpr const char* kExtractingFiles = "Extracting Files";
inline constexpr const char* kBackupFolder = "Backup";
inline constexpr const char* kEditor = "notepad.exe";
// The archive resource (type "ARCHIVE") that carries the product.
inline constexpr const char* kArchiveResource = "data";

// The sequence's lines in the log.
inline constexpr const char* kLogDestination = "Destination: ";
inline constexpr const char* kLogQuestion = "Question: ";
inline constexpr const char* kLogAnswerYes = " -- Yes";
inline constexpr const char* kLogAnswerNo = " -- No";
inline constexpr const char* kLogFolderMade = "Folder made: ";
inline constexpr const char* kLogFolderLater = "Folder not made now (made with the first file): ";
inline constexpr const char* kLogInstalling = "Installing the files into ";
inline constexpr const char* kLogFilesInstalled = "The files are installed";
inline constexpr const char* kLogRegistered = "The Apps & features entry is written";
inline constexpr const char* kLogShortcut = "Shortcut made: ";
inline constexpr const char* kLogReadme = "README opened: ";
inline constexpr const char* kLogComplete = "The installation is complete";
inline constexpr const char* kLogAskedToEnd = "The program was asked to end: the installation stops here";
inline constexpr const char* kLogError = "Error: ";
inline constexpr const char* kLogUnknownError = "an error without a message";
// The extraction's log lines, each followed by the entry's name (and what the line says
// after it).
inline constexpr const char* kLogInstalled = "Installed: ";
inline constexpr const char* kLogSkipped = "Not installed, its file cannot be created: ";
inline constexpr const char* kLogPastEnd = "Not installed, past the archive's end: ";
inline constexpr const char* kLogKeptFile = "Kept as it was: ";
inline constexpr const char* kLogBackedUp = "Backed up: ";
inline constexpr const char* kLogCopied = "Copied into Backup: ";
inline constexpr const char* kLogBackupAs = " as ";
inline constexpr const char* kLogErased = "Erased without a backup: ";
inline constexpr const char* kLogPrevious = "Replaced, the previous version's: ";
inline constexpr const char* kLogDropped = "Not in this version: ";
inline constexpr const char* kLogRecordTaken = "Installation record of the previous version taken over: ";
inline constexpr const char* kLogRecordDamaged = "Installation record damaged, not taken over: ";
inline constexpr const char* kLogRecordOther = "Installation record of another product replaced: ";

// A destination the files cannot go to, refused before anything is made. %s: the
// destination; each %d a number, in order.
inline constexpr const char* kRefusedLongPath =
    "The folder %s is too long: the longest path of the installation in it would have %d characters, "
    "and Windows allows at most %d. Choose a shorter folder.";
inline constexpr const char* kRefusedLongFolder =
    "The folder %s is too long: a folder of the installation in it would have a path of %d characters, "
    "and Windows allows at most %d for a folder. Choose a shorter folder.";
inline constexpr const char* kRefusedCharacters =
    "The folder %s cannot be made: Windows allows a colon in a path only after its drive letter, "
    "and none of the characters * ? \" < > | nor control characters.";
inline constexpr const char* kLogRefused = "Destination refused: ";
}  // namespace texts

// The format with its one "%s" replaced by the argument.
std::string FormatText(const char* format, std::string_view argument);

// The format with "%s" replaced by the text and each "%d" by the next number.
std::string FormatText(const char* format, std::string_view argument, std::initializer_list<std::size_t> numbers);

// The longest path Windows accepts for a file: MAX_PATH (260) less the terminating zero.
inline constexpr std::size_t kMaxPathLength = 259;
// The longest path of a folder that Windows makes (CreateDirectory): room is left in
// MAX_PATH for an 8.3 file name and the zero.
inline constexpr std::size_t kMaxFolderLength = 247;

// Why the installation cannot go into the destination, or an empty text when it can. The
// names: the entries' names as they are installed below it (the setup's own files, the
// record and the uninstaller, count as well). Refused: a path with a character no Windows
// path holds (a colon anywhere but after a drive letter at its start, * ? " < > | or a
// control character), and one whose longest file path or folder path below it would be
// longer than Windows allows. A network path (\\server\share\...) is a path as any other.
std::string DestinationRefusal(const std::string& destination, const std::vector<std::string>& names);

// The names of the entries that the archive's installation writes (those before the
// walk's end), in archive order; none for an archive without entries.
std::vector<std::string> ArchiveEntryNames(codec::TArchiveCodec& codec);

// The question dialog's type: its icon and caption.
enum class TQuestionType { Confirmation, Information };

// The log's line for a question and its answer: "Question: TEXT -- Yes".
std::string AnswerLine(const char* question, bool yes);
// The log's line for an error: "Error: MESSAGE" (null: an error without a message).
std::string ErrorLine(const char* message);
// Writes the error line of the exception being handled (called in a handler).
void LogCurrentError(ISetupLog& log);

// The progress bar's value while the archive is installed: the share of the whole
// archive's packed bytes read so far. An entry that is kept or that the codec skips
// counts as read once it is done. The value never goes back, and it is 100 only once
// the last entry is done. When no entry has packed bytes, each entry counts as one.
class TGaugeShare {
public:
    explicit TGaugeShare(const std::vector<std::int32_t>& packedSizes);

    // The entry at that index (archive order) begins.
    void BeginEntry(std::size_t index);
    // The codec has read that percentage of the current entry's packed bytes; the new value.
    int EntryProgress(std::int32_t percentage);
    // The current entry is done; the new value.
    int EndEntry();
    int Value() const { return value_; }

private:
    int Update(std::int64_t read);

    std::vector<std::int64_t> weights_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    std::size_t finished_ = 0;
    std::optional<std::size_t> current_;
    int value_ = 0;
};

// When the extraction brings what its dialog shows up to date: the entry line and the
// bar are repainted no more often than the screen can show, at most once per interval,
// and at once where it is forced (the run's last entry, a question opening, the run
// ending with an error). Between two updates only the figures change, not the windows.
class TScreenPace {
public:
    static constexpr std::uint32_t kInterval = 50;  // milliseconds

    // True when an update is due at `now`: the first time, when forced, and once the
    // interval has passed since the last update. A due answer counts as an update.
    bool Due(std::uint32_t now, bool forced);

private:
    bool updated_ = false;
    std::uint32_t last_ = 0;
};

// What the extraction loop needs of its dialog.
class IExtractionView {
public:
    IExtractionView() = default;
    IExtractionView(const IExtractionView&) = delete;
    IExtractionView& operator=(const IExtractionView&) = delete;

    // Shows the line naming the entry being installed.
    virtual void ShowEntryText(const std::string& text) = 0;
    virtual void ShowProgress(int value) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool Ask(const char* text, TQuestionType type) = 0;
    // Lets the toolkit serve every pending message (repaints, Cancel, the main window).
    virtual void ProcessMessages() = 0;
    // Milliseconds since some fixed moment, wrapping modulo 2^32: the clock by which the
    // entry line and the bar are brought up to date (TScreenPace).
    virtual std::uint32_t Milliseconds() = 0;
    // The program has been asked to end (the main window was closed meanwhile).
    virtual bool QuitRequested() = 0;

protected:
    // Never destroyed through the interface: its owner holds the implementation itself.
    ~IExtractionView() = default;
};

// Names kept by the files they stand for, as Windows tells files apart (codec::FileIdentity),
// each with a number: a name of a file already there is not kept again. The identities stay
// in the order they came, their positions sorted by identity, so that a lookup is a binary
// search and a new name moves positions only.
class TFileNames {
public:
    // The number kept with the name's file, or null when it is not there.
    const std::size_t* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    // Keeps the name's file with that number; false, and nothing changed, when it is there.
    bool Insert(const std::string& name, std::size_t number = 0);
    void Clear();

private:
    // Where the identity is among the sorted positions, or where it would go.
    std::size_t LowerBound(const std::string& identity) const;

    std::vector<std::string> identities_;  // in the order they came
    std::vector<std::size_t> numbers_;     // the number kept with each
    std::vector<std::size_t> sorted_;      // their positions, by identity
};

// The extraction loop of the progress dialog: opens the archive resource, lists it and
// installs its entries one by one into the destination folder, asking about an existing
// copy of the product's kept file (the site database) and backing up or removing each
// file that an entry replaces. It writes only inside the destination folder, each file
// once: an entry whose name leaves the folder, that no Windows file can have, or whose
// file an earlier entry wrote (names compared as Windows compares them,
// codec/entry_names.h) raises codec::EEntryNameRefused before anything is done for it.
//
// Given a record, it records there what it does (install_record.h), also as far as it
// got when it raises: the caller fills in the product's identity, Run the rest. A record
// of the same product in the destination is taken over and merged as install_record.h
// says (the upgrade's rules); without one, or without a record given, the files are
// installed as they always were. Each entry's outcome goes to the log.
class TExtraction {
public:
    TExtraction(codec::TArchiveCodec& codec, runtime::IFileSystem& fileSystem, IExtractionView& view,
                const TProductInfo& product, TInstallRecord* record = nullptr, ISetupLog& log = NoLog());

    // Installs every entry; sets fileCount and destDirSlash on the way. Codec errors pass
    // through unchanged. False when it stopped early because the program was asked to end:
    // the entry being installed then is finished, the next one is not touched.
    bool Run(const std::string& destDir, bool backupWanted, std::int32_t& fileCount, std::string& destDirSlash);

    // The codec's progress event: the percentage of the current entry's packed data read.
    void ShowProgress(std::int32_t& percentageDone);

    // The bytes of the files that the last Run installs, as their entries give them (the
    // size that the Apps & features entry shows).
    std::uint64_t InstalledBytes() const { return installedBytes_; }

    // The codec it installs with.
    codec::TArchiveCodec& Codec() { return codec_; }

private:
    // Shows the current entry's line (once per entry) and the bar's value when an update
    // is due, or at once when forced.
    void UpdateScreen(bool forced);
    // Moves (or with keep, copies) the file at target to the backup (Backup\NAME, relative
    // to the destination) in the backup folder; true when it is there.
    bool BackUp(const std::string& target, const std::string& backupFolder, const std::string& backup, bool keep);

    // What became of the file at an entry's name before its entry was written.
    struct TBefore {
        std::string backup;  // moved or copied there (relative to the destination), or empty
        bool erased = false;
        bool ours = false;   // the previous version's file, unchanged
    };
    // The record (when given): taken over from the destination; each entry's outcome.
    void BeginRecord(const std::string& destDir);
    // The index of the name's file in the record's files, or null.
    const std::size_t* Recorded(const std::string& name) const { return recorded_.Find(name); }
    void AddRecorded(TRecordedFile&& file);
    // A file of that kind with nothing replaced: kept, a copy or a saved file.
    void AddRecorded(TFileKind kind, const std::string& name, std::uint32_t size = 0, std::uint32_t crc = 0);
    // The backup of an entry's file, relative to the destination: Backup\NAME, its own
    // name, unless a file of the record holds that one already.
    std::string BackupName(const std::string& name);
    void RecordKept(const std::string& name, const TBefore& before);
    void RecordWritten(const std::string& name, const TBefore& before, const codec::TWriteDigest& digest);
    // The folders of a path that do not exist yet, top down; each folder is looked at once a run.
    void MissingFolders(const std::string& path, std::vector<std::string>& missing);
    void RecordFolder(const std::string& folder);
    // Once the run is complete: the previous version's files that this one does not carry.
    void UndoDropped(const TFileNames& carried);

    codec::TArchiveCodec& codec_;
    runtime::IFileSystem& fs_;
    IExtractionView& view_;
    const TProductInfo& product_;
    TInstallRecord* record_;
    ISetupLog& log_;
    std::string destDirSlash_;
    std::size_t previousFiles_ = 0;                 // the record's files taken over
    TFileNames recorded_;       // written and kept files, with their index in the record
    TFileNames backups_;        // backup names the record holds
    TFileNames recordFolders_;  // folders the record holds
    TFileNames knownFolders_;   // folders looked at
    std::optional<TGaugeShare> gauge_;
    TScreenPace pace_;
    std::string entryText_;      // the current entry's line
    bool entryTextShown_ = true;  // already shown for the current entry
    std::uint64_t installedBytes_ = 0;
};

// The command line that opens the README in the system's editor: the editor by its full
// path in the Windows folder (never a bare name, which is looked for beside the setup
// program first), then the README's path in the destination as it stands, unquoted.
std::string EditorCommandLine(const std::string& windowsFolder, const std::string& destDir, const char* readme);

// What the installation sequence does to the windows and the system.
class ISetupSteps {
public:
    ISetupSteps() = default;
    ISetupSteps(const ISetupSteps&) = delete;
    ISetupSteps& operator=(const ISetupSteps&) = delete;

    // A Yes/No question; true only for Yes.
    virtual bool Ask(const char* text, TQuestionType type) = 0;
    // A plain message with an OK button.
    virtual void ShowMessage(const char* text) = 0;
    // An error message with an OK button: why the destination is refused.
    virtual void ShowRefusal(const char* text) = 0;
    // The names of the entries the installation writes (ArchiveEntryNames).
    virtual std::vector<std::string> EntryNames() = 0;
    virtual void HideDestinationPanel() = 0;
    // Creates the progress dialog and shows it.
    virtual void CreateProgressDialog() = 0;
    // Runs the dialog's extraction; false when it stopped because the program was asked to end.
    virtual bool ExtractFiles() = 0;
    virtual void DestroyProgressDialog() = 0;
    // The shortcut file's path.
    virtual std::string AddStartMenuShortcut() = 0;
    // Starts a program by command line in the normal show state; the result is ignored.
    virtual void StartProgram(const std::string& commandLine) = 0;
    virtual std::string WindowsFolder() = 0;
    // The Apps & features entry of the product's id that the setup found as it started.
    virtual TInstalledEntry InstalledEntry() = 0;
    // Writes the Apps & features entry of the installation just made (app/uninstall_entry.h);
    // the registry's refusal raises ERegistryException.
    virtual void RegisterInstallation() = 0;
    // Asks the application to end (a quit request to the message loop).
    virtual void Terminate() = 0;
    virtual bool QuitRequested() = 0;
    // Saves the install record of what the installation did so far and the uninstaller
    // beside it (SaveInstallation); destinationMade: the sequence made the destination folder.
    virtual void SaveInstallRecord(bool destinationMade) = 0;

protected:
    // Never destroyed through the interface: its owner holds the implementation itself.
    ~ISetupSteps() = default;
};

// A new install record for the product: its identity; the extraction fills in the rest.
TInstallRecord NewInstallRecord(const TProductInfo& product);

// Saves the record at the end of an installation, also of one that ended in an error or
// was asked to end once files were written: with destinationMade, the destination comes
// first among the folders made. A record that holds nothing to undo is not saved. Once it
// is, the uninstaller that the program carries (app/uninstaller_file.h, from `resources`)
// is written beside it: the record and the uninstaller that reads it go together.
void SaveInstallation(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources, TInstallRecord& record,
                      bool destinationMade);

// The installation sequence of the destination panel's Continue. destDir and
// backupWanted are the program-wide values it writes. A destination that cannot work
// (DestinationRefusal) is refused first, with its reason shown and logged, before
// anything is asked or made; the destination panel stays (the outcome Failed). A setup older than the installed
// product asks first whether to go on (No: nothing is done, the outcome NewerInstalled).
// The shortcut and README questions are asked only when the product has a program and a
// README. The Apps & features entry is written once every file is in place, before the
// shortcut question; a refusal of the registry then ends the sequence with the files
// installed and no entry. An exception from a step ends it where it arose, after its
// message has gone to the log. Once the progress dialog is there, the install record is
// saved however the sequence ends (before the completion message when it completes). Once
// the program has been asked to end (the main window closed while the files were being
// installed), nothing more is asked or done. Each step goes to the log, each question with
// its answer. The result: Completed; Cancelled when the folder question was answered No
// (the destination panel stays) or the program was asked to end; NewerInstalled as above.
TOutcome InstallSequence(const std::string& typedDestination, runtime::IFileSystem& fileSystem, ISetupSteps& steps,
                         const TProductInfo& product, std::string& destDir, bool& backupWanted, ISetupLog& log);

}  // namespace app
