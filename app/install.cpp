// The installation sequence behind the destination panel's Continue button, the Start
// Menu shortcut of the installed program and its Apps & features entry.
#include <windows.h>

#include <string>

#include "app/copy_form.h"
#include "app/install_logic.h"
#include "app/main_form.h"
#include "app/shell_links.h"
#include "app/shell_links_win32.h"
#include "app/uninstall_entry.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"
#include "runtime/resources.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

namespace {

// The sequence's steps on the real windows and the system.
class TWindowSteps final : public ISetupSteps {
public:
    explicit TWindowSteps(TfrmMain& form) : form_(form) {}

    bool Ask(const char* text, TQuestionType type) override { return AskYesNo(text, type); }
    void ShowMessage(const char* text) override { toolkit::ShowMessage(text); }
    void ShowRefusal(const char* text) override {
        toolkit::MessageDlg(text, toolkit::TMsgDlgType::mtError, toolkit::TMsgDlgButtons::mbOK);
    }
    std::vector<std::string> EntryNames() override {
        // The names are needed for the destination's check, before the progress dialog and its
        // codec exist, so a codec of its own reads the catalogue.
        codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
        return ArchiveEntryNames(codec);
    }
    void HideDestinationPanel() override { form_.PathPanel.Hide(); }
    void CreateProgressDialog() override {
        toolkit::Application.CreateForm(frmCopy);
        // Not modal, so the sequence goes on to ExtractFiles while the dialog is up.
        frmCopy->Show();
    }
    bool ExtractFiles() override {
        const bool completed = frmCopy->ExtractFiles();
        // Kept here because the sequence destroys the dialog before RegisterInstallation needs the
        // total.
        bytes_ = frmCopy->InstalledBytes();
        return completed;
    }
    // Reached only when ExtractFiles returns; an exception passes it by, and the dialog stays up,
    // naming the entry that failed.
    void DestroyProgressDialog() override {
        toolkit::Application.DestroyForm(frmCopy);
        frmCopy = nullptr;
    }
    // The qualifier is needed: the plain name would find this member, which would call itself
    // without end.
    std::string AddStartMenuShortcut() override { return app::AddStartMenuShortcut(); }
    void StartProgram(const std::string& commandLine) override { ::WinExec(commandLine.c_str(), SW_SHOWNORMAL); }
    std::string WindowsFolder() override {
        char folder[MAX_PATH + 1] = {};
        const UINT n = ::GetWindowsDirectoryA(folder, sizeof folder);
        // The call returns the length without the final null, 0 on failure, or the size needed
        // when the buffer is too small. With 261 bytes, 10 means a path of 10 characters, while
        // 261 or more means the path did not fit and the fixed one is taken.
        return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string("C:\\Windows");
    }
    TInstalledEntry InstalledEntry() override { return Installed; }
    void RegisterInstallation() override {
        SYSTEMTIME today;
        ::GetLocalTime(&today);
        WriteUninstallEntry(runtime::SystemRegistry(), Product,
                            TInstallation{DestDir, bytes_, today.wYear, today.wMonth, today.wDay});
    }
    void Terminate() override { toolkit::Application.Terminate(); }
    bool QuitRequested() override { return toolkit::Application.Terminated(); }
    void SaveInstallRecord(bool destinationMade) override {
        SaveInstallation(runtime::PlatformFileSystem(), runtime::PlatformResources(), InstallRecord, destinationMade);
    }

private:
    TfrmMain& form_;
    std::uint64_t bytes_ = 0;  // what the extraction installed
};

}  // namespace

std::string AddStartMenuShortcut() {
    TWin32ShellLinkPlatform platform;
    const TShellLinks links(platform, runtime::UserRegistry());
    std::string shortcut = AddStartMenuShortcut(links, DestDirSlash, Product);
    // Added once the shortcut is made and before the sequence saves the record. DestDirSlash has
    // its value from the extraction's Run.
    InstallRecord.AddShortcut(shortcut, DestDirSlash + Product.ProgramFile);
    return shortcut;
}

void TfrmMain::btnDirContinueClick(toolkit::TObject*) {
    TWindowSteps steps(*this);
    // A failure passes on to the application's handler, which shows it.
    InstallOutcome = TOutcome::Failed;
    // DestDir and BackupWanted go in by reference: the sequence fills them before the extraction
    // starts, and TfrmCopy::ExtractFiles then reads them.
    InstallOutcome = InstallSequence(txtDestPath.Text(), runtime::PlatformFileSystem(), steps, Product, DestDir,
                                     BackupWanted, *SetupLog);
}

}  // namespace app
