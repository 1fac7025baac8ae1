// The uninstall without its windows: what it removes, puts back and leaves, by the
// install record (install_record.h), over the file-system seam, the log and the small
// interfaces below for what the program gives it (the view, the Apps & features entry,
// the shortcut's target). Portable, so that it runs natively against the memory file
// system.
//
// Uninstall, in this order:
// 1. The record in the installation folder is read. Missing or damaged: the view shows
//    why and nothing is removed (Refused).
// 2. The one question, naming the product; No ends it with nothing removed (Cancelled).
// 3. Each file of the record, in the record's order (UndoFile): a file the installation
//    wrote that still holds its bytes (size and CRC-32) is removed, then the file it
//    replaced is put back from its backup; a file the user changed since stays, and so
//    does its backup, both named; a file that cannot be removed or put back (in use,
//    access denied) is named and stays to be undone; the kept file is left as it is.
// 4. Each shortcut is removed when it still points at the installed program.
// 5. Anything left to undo (files in use): the record is rewritten with what is left
//    and the folders made, the empty folders among them (not the installation folder,
//    which holds the record) are removed, the entry stays (Partial: the program exits
//    with 1603). Else the entry is removed, then the record, then the folders the
//    installation made, deepest first, each when it is empty (Removed).
// 6. The completion message names the product, the files left because they were
//    changed and the files in use.
// The uninstaller's own file is not the uninstall's to remove: the program removes it and
// then the folders that TUninstallOutcome::foldersLeft names, which held only it.
#pragma once

#include <string>
#include <vector>

#include "app/install_record.h"
#include "app/setup_log.h"
#include "runtime/file_system.h"

namespace app {

namespace texts {
inline constexpr const char* kUninstallQuestion = "Do you want to remove %s and all of its files from your computer?";
inline constexpr const char* kUninstallRemoving = "Removing: ";
inline constexpr const char* kUninstallComplete = "%s was removed from your computer.";
inline constexpr const char* kUninstallPartial = "%s was not removed completely.";
inline constexpr const char* kUninstallChanged = "These files were changed since they were installed and were left:";
inline constexpr const char* kUninstallInUse =
    "These files are in use and were not removed; close the programs using them and run the uninstall again:";
inline constexpr const char* kRecordMissing = "Nothing was removed: the installation record %s is missing.";
inline constexpr const char* kRecordDamaged = "Nothing was removed: the installation record %s is damaged: ";

// The log's lines, each followed by a name.
inline constexpr const char* kLogRemoved = "Removed: ";
inline constexpr const char* kLogRestored = "Restored from Backup: ";
inline constexpr const char* kLogChanged = "Left, changed since it was installed: ";
inline constexpr const char* kLogBackupLeft = "Left in Backup, its file changed: ";
inline constexpr const char* kLogSavedLeft = "Left in Backup, the user's file an upgrade put aside: ";
inline constexpr const char* kLogBackupMissing = "No backup to restore: ";
inline constexpr const char* kLogInUse = "In use, not removed: ";
inline constexpr const char* kLogKept = "Kept: ";
inline constexpr const char* kLogShortcutRemoved = "Removed shortcut: ";
inline constexpr const char* kLogShortcutLeft = "Left shortcut, it points elsewhere: ";
inline constexpr const char* kLogFolderRemoved = "Removed folder: ";
inline constexpr const char* kLogFolderLeft = "Left folder, not empty: ";
inline constexpr const char* kLogRecordKept = "Installation record rewritten with what is left: ";
inline constexpr const char* kLogEntryRemoved = "Removed the Apps & features entry: ";
inline constexpr const char* kLogEntryKept = "Kept the Apps & features entry: ";
}  // namespace texts

// What the uninstall shows and asks.
class IUninstallView {
public:
    IUninstallView() = default;
    IUninstallView(const IUninstallView&) = delete;
    IUninstallView& operator=(const IUninstallView&) = delete;

    // The one question (Yes/No); true only for Yes.
    virtual bool Ask(const std::string& text) = 0;
    // The line naming what is being removed, and the bar, 0 to 100.
    virtual void ShowProgress(const std::string& text, int value) = 0;
    // A message with an OK button: the completion, or why nothing was removed.
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~IUninstallView() = default;
};

// The view of /S: answers Yes, shows nothing.
IUninstallView& SilentUninstallView();

// The product's Apps & features entry.
class IUninstallEntry {
public:
    IUninstallEntry() = default;
    IUninstallEntry(const IUninstallEntry&) = delete;
    IUninstallEntry& operator=(const IUninstallEntry&) = delete;

    // Removes the entry of that product id; raises a runtime::Exception when it cannot.
    virtual void RemoveEntry(const std::string& productId) = 0;

protected:
    ~IUninstallEntry() = default;
};

// Where shortcut files point (the shell link object, TShellLinkTargets in shell_links.h).
class IShortcutTargets {
public:
    IShortcutTargets() = default;
    IShortcutTargets(const IShortcutTargets&) = delete;
    IShortcutTargets& operator=(const IShortcutTargets&) = delete;

    // The program the shortcut file points at; empty when it cannot be read.
    virtual std::string TargetOf(const std::string& link) = 0;

protected:
    ~IShortcutTargets() = default;
};

// The files an undo leaves, by their full paths.
struct TLeftFiles {
    std::vector<std::string> changed;  // changed since installed (and the backups under them)
    std::vector<std::string> inUse;    // could not be removed or put back (files, shortcuts); still to undo
};

// Writes the line `what` followed by `name` (and by `between` and `more` when given): the
// one place where the installation's and the uninstall's lines are put together.
void LogName(ISetupLog& log, const char* what, const std::string& name, const char* between = nullptr,
             const std::string* more = nullptr);

enum class TUndone { Done, Changed, InUse };

// Undoes one file of a record (see the kinds in install_record.h) in the installation
// folder: Done when nothing of it is left to undo, Changed when it was left as the user
// changed it (named in `left`), InUse when it is still to undo (named in `left`). Each
// step goes to the log.
TUndone UndoFile(runtime::IFileSystem& fs, const std::string& folder, const TRecordedFile& file, ISetupLog& log,
                 TLeftFiles& left);

enum class TUninstallResult { Refused, Cancelled, Removed, Partial };

struct TUninstallOutcome {
    TUninstallResult result = TUninstallResult::Refused;
    TLeftFiles left;
    // The folders the installation made that are still there, deepest first (full paths):
    // the installation folder among them while the uninstaller is in it.
    std::vector<std::string> foldersLeft;
    bool entryRemoved = false;
    bool recordRemoved = false;
    std::string message;  // what the view showed last
};

// Uninstalls what the record in `folder` says was installed (see above). Raises only what
// saving the rewritten record or removing the entry raises.
TUninstallOutcome Uninstall(const std::string& folder, runtime::IFileSystem& fs, IUninstallView& view,
                            IUninstallEntry& entry, IShortcutTargets& shortcuts, ISetupLog& log = NoLog());

}  // namespace app
