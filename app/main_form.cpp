#include "app/main_form.h"

#include <algorithm>

#include "app/install_logic.h"
#include "app/known_folders.h"
#include "runtime/ascii.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

TProductInfo Product;
TInstalledEntry Installed;
TfrmMain* frmMain = nullptr;
std::string DestDir;
std::string DestDirSlash;
bool BackupWanted = false;
std::int32_t FileCount = 0;
char LastDrive = '\0';
TOutcome InstallOutcome = TOutcome::Cancelled;
ISetupLog* SetupLog = &NoLog();
std::string DestinationSwitch;
TInstallRecord InstallRecord;

using toolkit::TFont;
using toolkit::TObject;

namespace {

constexpr TFont kDialogFont{texts::kFontDialog, 13};

// Shared by the label table and FitLine, so a line set in a smaller height keeps the same face and
// style.
constexpr TFont TitleFont(int height, toolkit::TColor color) {
    return TFont{texts::kFontTitle, height, true, true, color};
}

constexpr toolkit::TFormOptions kOptions{
    .className = "TfrmMain",
    .left = layout::frmMain.left,
    .top = layout::frmMain.top,
    .width = layout::frmMain.width,
    .height = layout::frmMain.height,
    .minimizeBox = false,
    .maximizeBox = false,
    .windowState = toolkit::TWindowState::wsMaximized,
    .font = kDialogFont,
};

// The labels as designed. A label of no designed width is sized to its text; the title
// labels let the gradient show through. The product's texts are set in FormCreate.
struct TLabelDesign {
    // A pointer to member lets the table be a constant that exists without a form; the constructor
    // applies it to its own object.
    toolkit::TLabel TfrmMain::*label;
    TDesignRect bounds;
    TFont font;
    bool transparent;
    bool wordWrap;
    const char* caption;
};

constexpr TLabelDesign kLabels[] = {
    {&TfrmMain::lblShadowName, layout::lblShadowName, TitleFont(layout::titleFontHeight, toolkit::clBlack), true,
     false, nullptr},
    {&TfrmMain::lblTopName, layout::lblTopName, TitleFont(layout::titleFontHeight, toolkit::clWhite), true, false,
     nullptr},
    {&TfrmMain::Label4, layout::Label4, TitleFont(layout::byFontHeight, toolkit::clBlack), true, false, nullptr},
    {&TfrmMain::Label3, layout::Label3, TitleFont(layout::byFontHeight, toolkit::clWhite), true, false, nullptr},
    {&TfrmMain::lblProgramName, layout::lblProgramName, kDialogFont, false, false, nullptr},
    {&TfrmMain::lblWelcome, layout::lblWelcome, kDialogFont, false, false, nullptr},
    {&TfrmMain::lblProgram, layout::lblProgram, kDialogFont, false, true, nullptr},
    {&TfrmMain::Label1, layout::Label1, kDialogFont, false, true, texts::kClickCancel},
    {&TfrmMain::lblDestDir, layout::lblDestDir, kDialogFont, false, false, texts::kSelectDirectory},
};

}  // namespace

TfrmMain::TfrmMain() : TForm(kOptions) {
    Gradient1.SetColorStart(toolkit::clBlue);
    Gradient1.SetColorEnd(toolkit::clBlack);

    for (const TLabelDesign& design : kLabels) {
        toolkit::TLabel& label = this->*design.label;
        Place(label, design.bounds);
        label.SetAutoSize(design.bounds.width == 0);
        label.SetFont(ScaleFont(design.font));
        label.SetTransparent(design.transparent);
        if (design.wordWrap) label.SetWordWrap(true);
        if (design.caption != nullptr) label.SetCaption(design.caption);
    }

    // Two lines of its font, whatever the font's height at this resolution (a font's lines
    // do not scale exactly with it): the welcome panel widens for a longer text only.
    const int programHeight = layout::programLines * static_cast<int>(lblProgram.TextExtent(0, false).cy);
    if (lblProgram.Height() < programHeight)
        lblProgram.SetBounds(lblProgram.Left(), lblProgram.Top(), lblProgram.Width(), programHeight);

    Place(WelcomePanel, layout::WelcomePanel);
    WelcomePanel.bevelOuter = toolkit::TBevelCut::bvRaised;
    WelcomePanel.bevelWidth = layout::panelBevelWidth;
    Place(imgIcon, layout::imgIcon);
    imgIcon.LoadIconResource(1, 64);
    Place(btnContinue, layout::btnContinue);
    Place(btnCancel, layout::btnCancel);

    Place(PathPanel, layout::PathPanel);
    PathPanel.bevelOuter = toolkit::TBevelCut::bvRaised;
    PathPanel.bevelWidth = layout::panelBevelWidth;
    PathPanel.Hide();
    Place(txtDestPath, layout::txtDestPath);
    Place(btnDirContinue, layout::btnDirContinue);
    Place(btnDestCancel, layout::btnDestCancel);
    Place(dir, layout::dir);
    dir.SetItemHeight(Scale(layout::dirItemHeight));
    Place(drive, layout::drive);

    OnCreate = toolkit::Bind<&TfrmMain::FormCreate>(this);
    OnCloseQuery = toolkit::Bind<&TfrmMain::FormCloseQuery>(this);
    btnContinue.OnClick = toolkit::Bind<&TfrmMain::btnContinueClick>(this);
    btnCancel.OnClick = toolkit::Bind<&TfrmMain::btnCancelClick>(this);
    btnDestCancel.OnClick = toolkit::Bind<&TfrmMain::btnCancelClick>(this);
    btnDirContinue.OnClick = toolkit::Bind<&TfrmMain::btnDirContinueClick>(this);
    dir.OnChange = toolkit::Bind<&TfrmMain::dirChange>(this);
    drive.OnClick = toolkit::Bind<&TfrmMain::driveClick>(this);
    drive.OnChange = toolkit::Bind<&TfrmMain::driveChange>(this);
}

void TfrmMain::FormCreate(TObject*) {
    dir.SetDirectory(runtime::LowerAscii(dir.Directory()));

    lblWelcome.SetCaption(Product.Welcome);
    lblProgram.SetCaption(Product.Install);
    FitLine(lblTopName, lblShadowName, Product.Title, layout::titleFontHeight);
    SetCaption(Product.Caption);
    lblProgramName.SetCaption(Product.Title);
    FitLine(Label3, Label4, Product.By, layout::byFontHeight);

    // Placed once from the normal bounds; the window keeps no resize handling.
    const int welcomeWidth = WelcomePanel.Width() + FitWelcomePanel();
    const TPlacement welcome = PlaceWelcomePanel(Width(), Height(), welcomeWidth, WelcomePanel.Height());
    const int welcomeTop = WelcomePanelTop(welcome.top, Label3.Top(), Label3.InkBottom(welcome.left - Label3.Left()),
                                           Label4.Top(), Label4.InkBottom(welcome.left - Label4.Left()));
    WelcomePanel.SetBounds(welcome.left, welcomeTop, welcomeWidth, WelcomePanel.Height());
    const TPlacement path = PlacePathPanel(Width(), Height(), PathPanel.Width(), PathPanel.Height());
    PathPanel.SetLeftTop(path.left, path.top);

    PathPanel.Hide();
}

// Sets a title line and its shadow to the same text and, where the text is too wide for the label,
// changes the font height and width of both, so that the two stay in step.
void TfrmMain::FitLine(toolkit::TLabel& front, toolkit::TLabel& shadow, const char* text, int fontHeight) {
    front.SetCaption(text);
    shadow.SetCaption(text);
    // Measuring the front label is enough, as the shadow has the same text and font height. The
    // extent comes from the scaled font, so the height passed with it is scaled too.
    const TTextFit fit =
        FitText(front.TextExtent(0, false).cx, Scale(fontHeight), front.Width(), Width(), front.Left(), shadow.Left());
    if (fit.labelWidth == front.Width()) return;
    // The fitted height comes from the scaled one, so it does not go through ScaleFont, which
    // would scale it a second time.
    front.SetFont(TitleFont(fit.fontHeight, toolkit::clWhite));
    shadow.SetFont(TitleFont(fit.fontHeight, toolkit::clBlack));
    front.SetBounds(front.Left(), front.Top(), fit.labelWidth, front.Height());
    shadow.SetBounds(shadow.Left(), shadow.Top(), Width() - shadow.Left(), shadow.Height());
}

// Returns how much wider the welcome panel must be for its texts, and shifts the contents to suit.
// The captions have to be set first, since their extents decide the result.
int TfrmMain::FitWelcomePanel() {
    const int margin = Scale(layout::textMargin);
    const int panelWidth = WelcomePanel.Width();
    // The upper limit for the loop below, which adds one margin at a time: with a margin of 8, a
    // limit of 30 and a start of 0 it tries 8, 16, 24 and 30. The margin must be above zero for
    // the loop to end.
    const int most = MostWelcomeGrowth(panelWidth, Width(), margin);
    int grow = WelcomeGrowth(lblWelcome.Left() + lblWelcome.Width(), panelWidth, Width(), margin);
    // The text under it keeps its two lines: it widens with the panel as far as needed.
    while (grow < most && lblProgram.TextExtent(lblProgram.Width() + grow, true).cy > lblProgram.Height())
        grow = std::min(grow + margin, most);
    if (grow > 0) {
        lblProgram.SetBounds(lblProgram.Left(), lblProgram.Top(), lblProgram.Width() + grow, lblProgram.Height());
        // Half the growth keeps each button at the same distance from the panel's middle: a growth
        // of 30 moves it by 15.
        btnContinue.SetLeftTop(btnContinue.Left() + grow / 2, btnContinue.Top());
        btnCancel.SetLeftTop(btnCancel.Left() + grow / 2, btnCancel.Top());
    }
    return grow;
}

// The qualified name reaches the free function; unqualified, this method would call itself.
std::string TfrmMain::WithBackslash(const std::string& path) { return app::WithBackslash(path); }

bool TfrmMain::DriveAccessible(char letter) {
    // The backslash makes this the drive's root; on Windows a bare "d:" means the current folder
    // on that drive.
    const std::string root{letter, ':', '\\'};
    if (runtime::PlatformFileSystem().DirectoryExists(root)) return true;
    std::string message = texts::kUnableToAccess;
    message += root;
    toolkit::MessageDlg(message.c_str(), toolkit::TMsgDlgType::mtError, toolkit::TMsgDlgButtons::mbOK);
    return false;
}

void TfrmMain::btnContinueClick(TObject*) {
    // An installed product's folder first (an upgrade), else the product's own; /D= before both.
    Installed = ReadUninstallEntry(runtime::SystemRegistry(), Product);
    txtDestPath.SetText(DestinationSwitch.empty()
                            ? DefaultDestination(Product, Installed.location, SystemKnownFolders()).c_str()
                            : DestinationSwitch.c_str());
    WelcomePanel.Hide();
    PathPanel.Show();
}

void TfrmMain::btnCancelClick(TObject*) { Close(); }

void TfrmMain::dirChange(TObject*) {
    // With c:\games selected and a folder name of Demo the box reads c:\games\Demo; anything typed
    // there before is lost.
    std::string path = WithBackslash(dir.Directory());
    path += Product.FolderName;
    txtDestPath.SetText(path.c_str());
}

// Keeps the letter that driveChange goes back to, so it has to run while the list still gives the
// old drive.
void TfrmMain::driveClick(TObject*) { LastDrive = drive.Drive(); }

void TfrmMain::driveChange(TObject*) {
    const char letter = drive.Drive();
    // The folder list follows only a drive that can be read; otherwise it stays put and the drive
    // list returns to match it.
    if (DriveAccessible(letter)) dir.SetDrive(letter);
    else drive.SetDrive(LastDrive);
}

void TfrmMain::FormCloseQuery(TObject*, bool& canClose) {
    // This can also come up during an extraction, whose loop serves messages; any answer but Yes
    // keeps the window open and the run going.
    canClose = toolkit::MessageDlg(texts::kCloseQuestion, toolkit::TMsgDlgType::mtWarning,
                                   toolkit::TMsgDlgButtons::mbYesNo) == toolkit::mrYes;
}

}  // namespace app
