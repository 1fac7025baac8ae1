// What Uninstall.exe does once it runs from its temporary copy: one question naming the
// product, the progress dialog while the installation's files go, and a completion
// message that names the files it left; with /S none of them. Every step, answer and
// file left goes to the log. Portable: the windows are the small interface below, the
// removal itself is the uninstall's decisions (app/uninstall_logic, reached through
// IInstallationRemoval), so that the sequence runs natively with scripted answers.
#pragma once

#include <string>
#include <vector>

#include "app/product_info.h"
#include "app/setup_log.h"

namespace app {

namespace texts {
// The application's title: the caption of the completion message and of error boxes.
inline constexpr const char* kUninstallTitle = "Uninstall";
// The question, with the product's title.
inline constexpr const char* kUninstallQuestion = "Do you want to remove %s and all of its components?";
// The progress dialog: its heading, and the line before each file's name.
inline constexpr const char* kRemovingFiles = "Removing Files";
inline constexpr const char* kRemoving = "Removing: ";
// The completion message: the first line with the product's title, then the files left,
// each list under its heading, one file a line.
inline constexpr const char* kUninstallComplete = "%s was removed from your computer.";
inline constexpr const char* kUninstallPartly = "%s was removed from your computer, apart from these files.";
inline constexpr const char* kChangedFilesLeft = "Changed since they were installed, so left in place:";
inline constexpr const char* kInUseFilesLeft =
    "In use by another program, so not removed (run the uninstall again once that program has ended):";
// The log's lines: the first ("TITLE uninstall (PROGRAM) of FOLDER, command line: ARGS"),
// the answer to the question, each file left, an error, the last one ("Uninstall ended:
// OUTCOME; exit code N").
inline constexpr const char* kLogUninstallStart = " uninstall (";
inline constexpr const char* kLogUninstallFolder = ") of ";
inline constexpr const char* kLogUninstallArguments = ", command line: ";
inline constexpr const char* kLogNoArguments = "(none)";
inline constexpr const char* kLogUninstallYes = "Answered Yes: ";
inline constexpr const char* kLogUninstallNo = "Answered No: ";
inline constexpr const char* kLogChangedLeft = "Left, changed since it was installed: ";
inline constexpr const char* kLogInUseLeft = "Left, in use: ";
inline constexpr const char* kLogUninstallEnd = "Uninstall ended: ";
inline constexpr const char* kLogExitCode = "; exit code ";
}  // namespace texts

// How a run of the uninstaller ends, and its exit code: the setup's codes (Windows
// Installer's numbers), in interactive runs as in silent ones, so that whoever waits for
// Uninstall.exe learns what happened.
enum class TUninstallEnd {
    Completed,       // 0: everything removed, or everything apart from files the user changed
    Cancelled,       // 1602: the question answered No; nothing removed
    Failed,          // 1603: an error (in the log), or files in use left with the entry
    BadCommandLine,  // 1639: a malformed command line; nothing removed
};
int UninstallExitCode(TUninstallEnd end);
// The outcome in the words of the log's last line.
const char* UninstallEndWords(TUninstallEnd end);

// What the removal left, by the paths it installed them under.
struct TRemovalResult {
    std::vector<std::string> changed;  // changed since they were installed: left by design
    std::vector<std::string> inUse;    // in use: the entry and the uninstaller stay for another run
};

// What the removal shows while it works: the progress dialog, or nothing.
class IUninstallProgress {
public:
    IUninstallProgress() = default;
    IUninstallProgress(const IUninstallProgress&) = delete;
    IUninstallProgress& operator=(const IUninstallProgress&) = delete;

    // The line naming the file being removed (kRemoving and its path).
    virtual void ShowFileText(const std::string& text) = 0;
    virtual void ShowProgress(int percent) = 0;
    // Lets the windows serve what is waiting (repaints).
    virtual void ProcessMessages() = 0;

protected:
    ~IUninstallProgress() = default;
};

// The removal of the installation: the uninstall's decisions over the installation's
// record (app/uninstall_logic). A missing or damaged record, or any other error that
// stops it, raises an exception whose message says why.
class IInstallationRemoval {
public:
    IInstallationRemoval() = default;
    IInstallationRemoval(const IInstallationRemoval&) = delete;
    IInstallationRemoval& operator=(const IInstallationRemoval&) = delete;

    virtual TRemovalResult Remove(IUninstallProgress& progress, ISetupLog& log) = 0;

protected:
    ~IInstallationRemoval() = default;
};

// What the run shows and asks: the windows, or (silent) nothing.
class IUninstallWindows {
public:
    IUninstallWindows() = default;
    IUninstallWindows(const IUninstallWindows&) = delete;
    IUninstallWindows& operator=(const IUninstallWindows&) = delete;

    // A Yes/No question; true only for Yes.
    virtual bool Ask(const std::string& text) = 0;
    // Shows the progress dialog; what it shows goes there until it is hidden.
    virtual IUninstallProgress& ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;

protected:
    ~IUninstallWindows() = default;
};

// The windows of /S: Yes to the question, nothing shown.
class TNoWindows final : public IUninstallWindows {
public:
    bool Ask(const std::string&) override { return true; }
    IUninstallProgress& ShowProgress() override { return progress_; }
    void HideProgress() override {}
    void ShowMessage(const std::string&) override {}
    void ShowError(const std::string&) override {}

private:
    struct TNoProgress final : IUninstallProgress {
        void ShowFileText(const std::string&) override {}
        void ShowProgress(int) override {}
        void ProcessMessages() override {}
    };
    TNoProgress progress_;
};

struct TUninstallRun {
    TUninstallEnd end = TUninstallEnd::Failed;
    // The uninstaller is to go: the installation is gone (apart from files the user
    // changed), and with it the entry that starts the uninstaller.
    bool uninstallerGoes = false;
};

// The question, the removal and the completion message (or the error), each logged. An
// exception from the removal ends the run as Failed, its message shown and logged; files
// in use end it as Failed too, the uninstaller kept.
TUninstallRun RunUninstall(const TProductInfo& product, IUninstallWindows& windows, IInstallationRemoval& removal,
                           ISetupLog& log);

// The completion message of what was left.
std::string CompletionMessage(const TProductInfo& product, const TRemovalResult& result);

// The log's first and last lines.
std::string UninstallStartLine(const TProductInfo& product, const std::string& program, const std::string& folder,
                               const std::string& arguments);
std::string UninstallEndLine(TUninstallEnd end);

}  // namespace app
