#include "app/main_form.h"

#include "runtime/file_system.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

TfrmMain* frmMain = nullptr;
std::string DestDir;
std::string DestDirSlash;
bool BackupWanted = false;
std::int32_t FileCount = 0;
char LastDrive = '\0';

using toolkit::TFont;
using toolkit::TObject;

namespace {

TFont TitleFont(int height, gradient::TColor color) {
    return TFont{texts::kFontTitle, height, true, true, color};
}

}  // namespace

toolkit::TFormOptions TfrmMain::Options() {
    toolkit::TFormOptions o;
    o.className = "TfrmMain";
    o.left = layout::frmMain.left;
    o.top = layout::frmMain.top;
    o.width = layout::frmMain.width;
    o.height = layout::frmMain.height;
    o.minimizeBox = false;
    o.maximizeBox = false;
    o.windowState = toolkit::TWindowState::wsMaximized;
    o.font = TFont{texts::kFontDialog, 13};
    return o;
}

TfrmMain::TfrmMain() : TForm(Options()) {
    const auto place = [this](toolkit::TControl& control, const TDesignRect& r) {
        control.SetBounds(Scale(r.left), Scale(r.top), Scale(r.width), Scale(r.height));
    };
    const auto label = [&](toolkit::TLabel& l, const TDesignRect& r, const TFont& font, bool transparent) {
        place(l, r);
        l.SetAutoSize(r.width == 0);
        l.SetFont(ScaleFont(font));
        l.SetTransparent(transparent);
    };
    const TFont dialogFont{texts::kFontDialog, 13};

    Gradient1.SetColorStart(gradient::clBlue);
    Gradient1.SetColorEnd(gradient::clBlack);

    label(lblShadowName, layout::lblShadowName, TitleFont(layout::titleFontHeight, gradient::clBlack), true);
    label(lblTopName, layout::lblTopName, TitleFont(layout::titleFontHeight, gradient::clWhite), true);
    label(Label4, layout::Label4, TitleFont(layout::byFontHeight, gradient::clBlack), true);
    Label4.SetCaption(texts::kBy);
    label(Label3, layout::Label3, TitleFont(layout::byFontHeight, gradient::clWhite), true);
    Label3.SetCaption(texts::kBy);

    place(WelcomePanel, layout::WelcomePanel);
    WelcomePanel.bevelOuter = toolkit::TBevelCut::bvRaised;
    WelcomePanel.bevelWidth = layout::panelBevelWidth;
    place(imgIcon, layout::imgIcon);
    imgIcon.LoadIconResource(1, 64);
    label(lblProgramName, layout::lblProgramName, dialogFont, false);
    label(lblWelcome, layout::lblWelcome, dialogFont, false);
    label(lblProgram, layout::lblProgram, dialogFont, false);
    lblProgram.SetWordWrap(true);
    label(Label1, layout::Label1, dialogFont, false);
    Label1.SetWordWrap(true);
    Label1.SetCaption(texts::kClickCancel);
    place(btnContinue, layout::btnContinue);
    place(btnCancel, layout::btnCancel);

    place(PathPanel, layout::PathPanel);
    PathPanel.bevelOuter = toolkit::TBevelCut::bvRaised;
    PathPanel.bevelWidth = layout::panelBevelWidth;
    PathPanel.Hide();
    label(lblDestDir, layout::lblDestDir, dialogFont, false);
    lblDestDir.SetCaption(texts::kSelectDirectory);
    place(txtDestPath, layout::txtDestPath);
    place(btnDirContinue, layout::btnDirContinue);
    place(btnDestCancel, layout::btnDestCancel);
    place(dir, layout::dir);
    dir.SetItemHeight(Scale(layout::dirItemHeight));
    place(drive, layout::drive);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    btnContinue.OnClick = [this](TObject* s) { btnContinueClick(s); };
    btnCancel.OnClick = [this](TObject* s) { btnCancelClick(s); };
    btnDestCancel.OnClick = [this](TObject* s) { btnCancelClick(s); };
    btnDirContinue.OnClick = [this](TObject* s) { btnDirContinueClick(s); };
    dir.OnChange = [this](TObject* s) { dirChange(s); };
    drive.OnClick = [this](TObject* s) { driveClick(s); };
    drive.OnChange = [this](TObject* s) { driveChange(s); };
}

void TfrmMain::FormCreate(TObject*) {
    dir.SetDirectory(LowerAscii(dir.Directory()));

    lblWelcome.SetCaption(texts::kWelcome);
    lblProgram.SetCaption(texts::kProgram);
    lblTopName.SetCaption(texts::kProductTitle);
    lblShadowName.SetCaption(texts::kProductTitle);
    SetCaption(texts::kCaption);
    lblProgramName.SetCaption(texts::kProductTitle);

    // Placed once from the normal bounds; the window keeps no resize handling.
    const TPlacement welcome = PlaceWelcomePanel(Width(), Height(), WelcomePanel.Width(), WelcomePanel.Height());
    WelcomePanel.SetLeftTop(welcome.left, welcome.top);
    const TPlacement path = PlacePathPanel(Width(), Height(), PathPanel.Width(), PathPanel.Height());
    PathPanel.SetLeftTop(path.left, path.top);

    PathPanel.Hide();
}

std::string TfrmMain::WithBackslash(const std::string& path) { return app::WithBackslash(path); }

bool TfrmMain::DriveAccessible(char letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (runtime::PlatformFileSystem().DirectoryExists(root)) return true;
    toolkit::MessageDlg(texts::kUnableToAccess + root, toolkit::TMsgDlgType::mtError, toolkit::TMsgDlgButtons::mbOK);
    return false;
}

void TfrmMain::btnContinueClick(TObject*) {
    txtDestPath.SetText(texts::kDefaultDestination);
    WelcomePanel.Hide();
    PathPanel.Show();
}

void TfrmMain::btnCancelClick(TObject*) { Close(); }

void TfrmMain::dirChange(TObject*) { txtDestPath.SetText(WithBackslash(dir.Directory()) + texts::kProductFolder); }

void TfrmMain::driveClick(TObject*) { LastDrive = drive.Drive(); }

void TfrmMain::driveChange(TObject*) {
    const char letter = drive.Drive();
    if (DriveAccessible(letter)) dir.SetDrive(letter);
    else drive.SetDrive(LastDrive);
}

void TfrmMain::FormCloseQuery(TObject*, bool& canClose) {
    canClose = toolkit::MessageDlg(texts::kCloseQuestion, toolkit::TMsgDlgType::mtWarning,
                                   toolkit::TMsgDlgButtons::mbYesNo) == toolkit::mrYes;
}

}  // namespace app
