// The setup window: a full-screen gradient with the product's title, the welcome panel
// and the destination panel, and the program-wide state of the setup.
#pragma once

#include <cstdint>
#include <string>

#include "app/install_record.h"
#include "app/main_layout.h"
#include "app/product_info.h"
#include "app/setup_log.h"
#include "app/setup_outcome.h"
#include "app/uninstall_entry.h"
#include "gradient/gradient.h"
#include "toolkit/controls.h"
#include "toolkit/file_controls.h"
#include "toolkit/forms.h"

namespace app {

class TfrmMain : public toolkit::TForm {
public:
    TfrmMain();

    // Controls in creation order, which is also the drawing order of the windowless ones.
    gradient::TGradient Gradient1{this, "Gradient1"};
    toolkit::TLabel lblShadowName{this, "lblShadowName"};
    toolkit::TLabel lblTopName{this, "lblTopName"};
    toolkit::TLabel Label4{this, "Label4"};
    toolkit::TLabel Label3{this, "Label3"};
    toolkit::TPanel WelcomePanel{this, "WelcomePanel"};
    toolkit::TImage imgIcon{&WelcomePanel, "imgIcon"};
    toolkit::TLabel lblProgramName{&WelcomePanel, "lblProgramName"};
    toolkit::TLabel lblWelcome{&WelcomePanel, "lblWelcome"};
    toolkit::TLabel lblProgram{&WelcomePanel, "lblProgram"};
    toolkit::TLabel Label1{&WelcomePanel, "Label1"};
    toolkit::TButton btnContinue{&WelcomePanel, "btnContinue", texts::kContinue, true};
    toolkit::TButton btnCancel{&WelcomePanel, "btnCancel", texts::kCancel};
    toolkit::TPanel PathPanel{this, "PathPanel"};
    toolkit::TLabel lblDestDir{&PathPanel, "lblDestDir"};
    toolkit::TEdit txtDestPath{&PathPanel, "txtDestPath"};
    toolkit::TButton btnDirContinue{&PathPanel, "btnDirContinue", texts::kContinue, true};
    toolkit::TButton btnDestCancel{&PathPanel, "btnDestCancel", texts::kCancel};
    toolkit::TDirectoryListBox dir{&PathPanel, "dir"};
    toolkit::TDriveComboBox drive{&PathPanel, "drive"};

    void FormCreate(toolkit::TObject* sender);
    void FormCloseQuery(toolkit::TObject* sender, bool& canClose);
    void btnContinueClick(toolkit::TObject* sender);
    void btnCancelClick(toolkit::TObject* sender);
    void dirChange(toolkit::TObject* sender);
    void driveClick(toolkit::TObject* sender);
    void driveChange(toolkit::TObject* sender);
    // The installation sequence (install.cpp).
    void btnDirContinueClick(toolkit::TObject* sender);

    static std::string WithBackslash(const std::string& path);
    // Whether the root of the drive can be reached; reports it when it cannot.
    static bool DriveAccessible(char letter);

private:
    // The product's longer texts in the places designed for the sample's (main_layout.h:
    // FitText, WelcomeGrowth).
    void FitLine(toolkit::TLabel& front, toolkit::TLabel& shadow, const char* text, int fontHeight);
    // How much wider the welcome panel is to be; moves and widens what is in it.
    int FitWelcomePanel();
};

// Program-wide state of the setup. Product is read from the program's resource at start;
// Installed, the product's Apps & features entry, as the destination panel opens.
extern TProductInfo Product;
extern TInstalledEntry Installed;
extern TfrmMain* frmMain;
extern std::string DestDir;
extern std::string DestDirSlash;
extern bool BackupWanted;
extern std::int32_t FileCount;
extern char LastDrive;
// What the installation did: filled in by the extraction and the shortcut, saved at the
// installation's end.
extern TInstallRecord InstallRecord;

// How the installation went, for the log's last line: Cancelled until the sequence
// ends otherwise (closing the window before that cancels it).
extern TOutcome InstallOutcome;
// Where the steps are logged: the /LOG= file, or NoLog().
extern ISetupLog* SetupLog;
// The folder that /D= names, which the destination panel then proposes; empty: none.
extern std::string DestinationSwitch;

// Puts a shortcut to the installed program into the user's Start Menu Programs folder;
// the shortcut file's path.
std::string AddStartMenuShortcut();

}  // namespace app
