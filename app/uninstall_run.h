// What Uninstall.exe does once it runs from its temporary copy: the uninstall
// (app/uninstall_logic.h: the record read, the one question naming the product, the
// files removed and put back, the shortcut, the entry, the record, the folders, the
// completion message) shown through the uninstaller's windows, the progress dialog while
// the files go, and with /S none of them; its outcome and what the uninstaller does
// after it. Every step, answer and file left goes to the log. Portable: the windows are
// the small interface below, the entry goes through the registry seam, so that the run
// goes natively against the memory file system with scripted answers.
#pragma once

#include <string>
#include <vector>

#include "app/product_info.h"
#include "app/setup_log.h"
#include "app/setup_outcome.h"
#include "app/uninstall_logic.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"

namespace app {

namespace texts {
// The application's title: the caption of its question, messages and error boxes.
inline constexpr const char* kUninstallTitle = "Uninstall";
// The progress dialog's heading.
inline constexpr const char* kRemovingFiles = "Removing Files";
// The log's first line: "TITLE uninstall (PROGRAM) of FOLDER, command line: ARGUMENTS"
// (with setup_log_file.h's kLogNoArguments), and the word before its last one's outcome.
inline constexpr const char* kLogUninstallStart = " uninstall (";
inline constexpr const char* kLogUninstallFolder = ") of ";
inline constexpr const char* kLogUninstallArguments = ", command line: ";
inline constexpr const char* kLogUninstallEnd = "Uninstall ended: ";
}  // namespace texts

// What the progress dialog shows while the uninstall works.
class IUninstallProgress {
public:
    IUninstallProgress() = default;
    IUninstallProgress(const IUninstallProgress&) = delete;
    IUninstallProgress& operator=(const IUninstallProgress&) = delete;

    // The line naming what is being removed.
    virtual void ShowFileText(const std::string& text) = 0;
    virtual void ShowProgress(int percent) = 0;
    // Lets the windows serve what is waiting (repaints).
    virtual void ProcessMessages() = 0;

protected:
    ~IUninstallProgress() = default;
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

// The product's Apps & features entry through the registry (app/uninstall_entry.h), below
// the root of the uninstaller's product (its scope), under the id that the record names.
class TRegistryEntry final : public IUninstallEntry {
public:
    TRegistryEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product)
        : registry_(registry), product_(product) {}
    void RemoveEntry(const std::string& productId) override;

private:
    const runtime::WritableRegistryFactory& registry_;
    const TProductInfo& product_;
};

struct TUninstallRun {
    TOutcome outcome = TOutcome::Failed;
    // The uninstaller is to go: the installation is gone (apart from files the user
    // changed), and with it the entry that starts the uninstaller.
    bool uninstallerGoes = false;
    // The folders the installation made that the uninstall left (deepest first), to be
    // removed once the uninstaller has gone, when they are empty then.
    std::vector<std::string> foldersLeft;
};

// The uninstall of the installation in `folder`, shown through the windows, and its
// outcome: Completed when it was removed (files the user changed stay by design),
// Cancelled when the question was answered No, Failed when the record is missing or
// damaged (nothing removed), when files in use stay (with the entry and the uninstaller,
// for another run) or when an error stopped it (its message shown and logged).
TUninstallRun RunUninstall(const std::string& folder, runtime::IFileSystem& fileSystem, IUninstallWindows& windows,
                           IUninstallEntry& entry, IShortcutTargets& shortcuts, ISetupLog& log);

// The log's first line.
std::string UninstallStartLine(const TProductInfo& product, const std::string& program, const std::string& folder,
                               const std::string& arguments);

}  // namespace app
