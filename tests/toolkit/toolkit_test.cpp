// The toolkit and the gradient control on real windows (under Wine on a virtual display).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "gradient/errors.h"
#include "gradient/gradient.h"
#include "runtime/memory/memory_registry.h"
#include "runtime/registry.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/file_controls.h"
#include "toolkit/forms.h"

namespace {

using toolkit::TObject;

class ToolkitEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test, so the tests can make forms without each preparing the
    // toolkit.
    void SetUp() override { toolkit::Application.Initialize(); }
};
// The variable exists to make the call happen during static initialisation, before the tests are
// run. GoogleTest takes ownership of the environment and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Each test passes a class name of its own. The size is a convenience: tests that depend on it ask
// the form for its client size instead of assuming 400 by 300.
toolkit::TFormOptions SmallForm(const char* className) {
    toolkit::TFormOptions o;
    o.className = className;
    o.width = 400;
    o.height = 300;
    return o;
}

TEST(GradientControl, AnswersEraseBackgroundWithOne) {
    toolkit::TForm form(SmallForm("TGradientTestForm"));
    gradient::TGradient g(&form, "Gradient1");
    // A result other than 0 tells Windows that the background is dealt with, so it is not erased
    // before the gradient is painted over it.
    EXPECT_EQ(g.Perform(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(g.Perform(WM_PAINT, 0, 0), 0);
    // Aligned to the parent's whole client area.
    EXPECT_EQ(g.Width(), form.ClientWidth());
    EXPECT_EQ(g.Height(), form.ClientHeight());
    EXPECT_EQ(g.ColorStart(), toolkit::clBlack);
    EXPECT_EQ(g.ColorEnd(), toolkit::clBlue);
    EXPECT_EQ(g.ColorTable()[255], toolkit::clBlue);
}

// The setter stores the colour, rebuilds the table and then raises, so a caller that catches the
// exception finds the control already changed. The registry in memory keeps the test apart from
// the user's colour scheme.
TEST(GradientControl, SetterWithoutParentWindowStoresAndRebuildsThenRaises) {
    runtime::TMemoryRegistry registry;
    gradient::TGradient g(nullptr, "Gradient9", registry.Factory());
    try {
        g.SetColorStart(toolkit::clBlue);
        // ADD_FAILURE does not leave the test, so the state is still checked below.
        ADD_FAILURE() << "no exception";
    } catch (const toolkit::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Control 'Gradient9' has no parent window");
    }
    EXPECT_EQ(g.ColorStart(), toolkit::clBlue);
    EXPECT_EQ(g.ColorTable()[0], toolkit::clBlue);
    // The end colour is blue by default, so with a blue start both ends of the table are blue.
    EXPECT_EQ(g.ColorTable()[255], toolkit::clBlue);
}

TEST(GradientControl, BadSchemeValueKeepsTheTable) {
    toolkit::TForm form(SmallForm("TGradientTestForm2"));
    runtime::TMemoryRegistry registry;
    // The middle part is not a number, so the text is found but cannot be converted.
    registry.SetString("Control Panel\\Colors", "Window", "1 x 3");
    // Stored as a number where the scheme needs a text, so the reading itself fails, with the
    // registry's exception rather than the conversion's.
    registry.SetNumber("Control Panel\\Colors", "Menu");
    gradient::TGradient g(&form, "Gradient1", registry.Factory());
    g.SetColorStart(toolkit::clBlue);
    // A copy, not a reference; otherwise the comparisons below would compare the table with
    // itself.
    const auto before = g.ColorTable();
    EXPECT_THROW(g.SetColorEnd(toolkit::clWindow), gradient::EConvertError);
    // The new colour is kept although the table is not rebuilt, so after a failure the two
    // disagree until a setter succeeds.
    EXPECT_EQ(g.ColorEnd(), toolkit::clWindow);
    EXPECT_EQ(g.ColorTable(), before);
    // System colour 4 is COLOR_MENU, whose value is the number stored above.
    EXPECT_THROW(g.SetColorEnd(toolkit::clSystemColor | 4), runtime::ERegistryException);
    EXPECT_EQ(g.ColorTable(), before);
    registry.SetString("Control Panel\\Colors", "Window", "0 0 0");
    // The corrected text takes effect at the next set, so the value is read again and no earlier
    // result is reused.
    g.SetColorEnd(toolkit::clWindow);
    EXPECT_EQ(g.ColorTable()[255], 0u);
}

// Painted rows: band 1 covers band 0, and the last band reaches the bottom edge.
TEST(GradientControl, PaintsTheBands) {
    runtime::TMemoryRegistry registry;
    gradient::TGradient g(nullptr, "Gradient1", registry.Factory());
    // 399 rows for 256 colours: the bands cannot all be equally high, which brings out rounding at
    // both edges. There is no parent window; Paint is given its canvas directly.
    g.SetBounds(0, 0, 10, 399);
    toolkit::WindowDc screen(nullptr);
    toolkit::MemoryDc memory(::CreateCompatibleDC(screen.Get()));
    BITMAPINFO bi{};
    // 32 bits a pixel hold the three 8-bit channels whole, so GetPixel returns the exact table
    // colours. The positive height makes a bottom-up bitmap, but GetPixel still counts rows from
    // the top.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 399, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    toolkit::BitmapHandle dib(::CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Declared after the bitmap and the device context, so it is destroyed before them. GDI does
    // not delete a bitmap that is still selected.
    toolkit::SelectedObject selected(memory.Get(), dib.Get());
    toolkit::TCanvas canvas(memory.Get());
    g.Paint(canvas);  // black to blue, the defaults
    const auto row = [&](int y) { return ::GetPixel(memory.Get(), 5, y); };
    const auto& table = g.ColorTable();
    // Row 0 shows colour 1: band 0 is painted over and table[0] is not seen there. Band 2 then
    // takes rows 1 and 2.
    EXPECT_EQ(row(0), table[1]);
    EXPECT_EQ(row(1), table[2]);
    EXPECT_EQ(row(2), table[2]);
    EXPECT_EQ(row(396), table[254]);
    EXPECT_EQ(row(397), table[255]);
    // The last band fills rows 397 and 398, so no unpainted line is left at the bottom.
    EXPECT_EQ(row(398), table[255]);
}

TEST(ColourScheme, SystemColoursFromTheUsersRegistry) {
    // The first call gives a factory, the second opens a registry object from it. GetColorParts
    // below takes the factory itself.
    const auto reg = runtime::UserRegistry()();
    ASSERT_TRUE(reg->OpenKey("Control Panel\\Colors"));
    const std::string text = reg->ReadString("ButtonFace");
    ASSERT_FALSE(text.empty());
    // Expected and actual both come from the user's own ButtonFace value, so the test holds under
    // any colour scheme that has one.
    EXPECT_EQ(gradient::GetColorParts(toolkit::clBtnFace, runtime::UserRegistry()), gradient::ParseRGBText(text));
}

TEST(Form, EnterPressesTheShownPanelsDefaultButton) {
    toolkit::TForm form(SmallForm("TEnterTestForm"));
    toolkit::TPanel first(&form, "First");
    toolkit::TButton firstOk(&first, "FirstOk", "OK", true);
    toolkit::TPanel second(&form, "Second");
    toolkit::TButton secondOk(&second, "SecondOk", "OK", true);
    toolkit::TButton secondOther(&second, "SecondOther", "Other");
    struct Recorder {
        std::vector<std::string> pressed;
        // The cast relies on the handler being bound to buttons alone.
        void Click(TObject* sender) { pressed.push_back(static_cast<toolkit::TButton*>(sender)->Name()); }
    } recorder;
    std::vector<std::string>& pressed = recorder.pressed;
    for (toolkit::TButton* b : {&firstOk, &secondOk, &secondOther})
        b->OnClick = toolkit::Bind<&Recorder::Click>(&recorder);
    form.Show();
    second.Hide();
    // The form's own handle stands for a focus that is on no button, so the choice falls to the
    // default button of the visible panel. Both panels have one, so visibility must decide.
    EXPECT_TRUE(form.PressEnter(form.Handle()));
    first.Hide();
    second.Show();
    EXPECT_TRUE(form.PressEnter(form.Handle()));
    EXPECT_TRUE(form.PressEnter(secondOther.Handle()));  // a focused button presses itself
    second.Hide();
    // With both panels hidden there is nothing to press: the call says so, and the list below
    // gains no fourth name.
    EXPECT_FALSE(form.PressEnter(form.Handle()));
    EXPECT_EQ(pressed, (std::vector<std::string>{"FirstOk", "SecondOk", "SecondOther"}));
}

TEST(Form, CloseAsksAndHidesAFormThatIsNotTheMainForm) {
    toolkit::TForm form(SmallForm("TCloseTestForm"));
    struct Query {
        bool allow = false;
        int asked = 0;
        void CloseQuery(TObject*, bool& canClose) {
            ++asked;
            // The answer goes back through the reference. While allow is false, Close must leave
            // the window as it is.
            canClose = allow;
        }
    } query;
    bool& allow = query.allow;
    const int& asked = query.asked;
    form.OnCloseQuery = toolkit::Bind<&Query::CloseQuery>(&query);
    form.Show();
    form.Close();
    EXPECT_TRUE(::IsWindowVisible(form.Handle()));
    allow = true;
    form.Close();
    EXPECT_FALSE(::IsWindowVisible(form.Handle()));
    // Hidden but not destroyed: the handle stays valid, so the form could be shown again.
    EXPECT_TRUE(::IsWindow(form.Handle()));
    EXPECT_EQ(asked, 2);
}

// z-order: whether `upper` lies above `lower` among the top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND h = ::GetWindow(lower, GW_HWNDPREV); h != nullptr; h = ::GetWindow(h, GW_HWNDPREV))
        if (h == upper) return true;
    return false;
}

TEST(Form, AnOwnedFormStaysAboveItsOwnerWhenTheOwnerComesToTheTop) {
    toolkit::TForm owner(SmallForm("TOwnerTestForm"));
    toolkit::TFormOptions options = SmallForm("TOwnedTestForm");
    options.owner = &owner;
    toolkit::TForm owned(options);
    toolkit::TForm plain(SmallForm("TPlainTestForm"));
    EXPECT_EQ(::GetWindow(owned.Handle(), GW_OWNER), owner.Handle());
    EXPECT_EQ(::GetWindow(plain.Handle(), GW_OWNER), toolkit::Application.Handle());
    owner.Show();
    owned.Show();
    plain.Show();
    ::SetActiveWindow(owner.Handle());
    ::SetWindowPos(owner.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    toolkit::Application.ProcessMessages();
    EXPECT_TRUE(Above(owned.Handle(), owner.Handle()));
    EXPECT_TRUE(Above(owner.Handle(), plain.Handle()));
}

TEST(Gauge, KeepsItsRange) {
    toolkit::TForm form(SmallForm("TGaugeTestForm"));
    toolkit::TGauge gauge(&form, "Gauge1");
    // Values outside 0 to 100 are brought to the nearer end and not refused: 150 becomes 100 and
    // -5 becomes 0.
    gauge.SetProgress(150);
    EXPECT_EQ(gauge.Progress(), 100);
    gauge.SetProgress(-5);
    EXPECT_EQ(gauge.Progress(), 0);
    gauge.SetProgress(42);
    EXPECT_EQ(gauge.Progress(), 42);
    // The window's text follows the value (what screen readers and the UI driver read).
    EXPECT_EQ(gauge.Text(), "42%");
    gauge.SetProgress(100);
    EXPECT_EQ(gauge.Text(), "100%");
}

class DirectoryListTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        // GetTempPath ends its result with a backslash, so none is added. The process id keeps two
        // runs at the same time out of each other's folder.
        root_ = std::string(temp) + "kirv-dirlist-" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(root_.c_str(), nullptr);
        // Made out of order, so a sorted list cannot come from the order of creation.
        for (const char* sub : {"b", "A", "c"}) ::CreateDirectoryA((root_ + "\\" + sub).c_str(), nullptr);
        ::CloseHandle(::CreateFileA((root_ + "\\file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    void TearDown() override {
        // RemoveDirectory takes empty folders only, so the sub-folders and the file must go before
        // the root.
        for (const char* sub : {"b", "A", "c"}) ::RemoveDirectoryA((root_ + "\\" + sub).c_str());
        ::DeleteFileA((root_ + "\\file.txt").c_str());
        ::RemoveDirectoryA(root_.c_str());
    }
    std::string root_;
};

TEST_F(DirectoryListTest, ShowsThePathAndItsSubFolders) {
    toolkit::TForm form(SmallForm("TDirListTestForm"));
    toolkit::TDirectoryListBox dir(&form, "dir");
    struct Counter {
        int changes = 0;
        void Change(TObject*) { ++changes; }
    } counter;
    const int& changes = counter.changes;
    dir.OnChange = toolkit::Bind<&Counter::Change>(&counter);
    dir.SetDirectory(root_);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dir.Directory(), root_);
    // A trailing backslash is not a change of folder, so the handler is not called again.
    dir.SetDirectory(root_ + "\\");  // the same folder
    EXPECT_EQ(changes, 1);
    const int n = dir.ItemCount();
    // An ASSERT because the indexes below go down to n - 4. The list holds the drive's root first,
    // then the path down to the folder, then its three sub-folders.
    ASSERT_GE(n, 4);
    // The sub-folders come last, sorted without regard to case; files are not listed.
    EXPECT_EQ(dir.ItemPath(n - 3), root_ + "\\A");
    EXPECT_EQ(dir.ItemPath(n - 2), root_ + "\\b");
    EXPECT_EQ(dir.ItemPath(n - 1), root_ + "\\c");
    EXPECT_EQ(dir.ItemPath(n - 4), root_);
    // The first three characters are the drive's root, such as C:\, which keeps its backslash
    // while the deeper folders have none.
    EXPECT_EQ(dir.ItemPath(0), root_.substr(0, 3));
    dir.OpenItem(n - 2);
    EXPECT_EQ(dir.Directory(), root_ + "\\b");
    EXPECT_EQ(changes, 2);
    dir.OpenItem(0);
    EXPECT_EQ(dir.Directory(), root_.substr(0, 3));
    // Another spelling of the same folder counts as a change.
    std::string other = root_;
    // Flips the case of the drive letter: 'C' (0x43) becomes 'c' (0x63).
    other[0] = static_cast<char>(other[0] ^ 0x20);
    dir.SetDirectory(root_);
    // Counted after going back to root_, so the checks measure the respelling alone.
    const int before = changes;
    dir.SetDirectory(other);
    EXPECT_EQ(changes, before + 1);
    dir.SetDrive(other[0]);  // the drive it shows already
    EXPECT_EQ(changes, before + 1);
}

TEST(DriveCombo, ClickComesBeforeTheChange) {
    toolkit::TForm form(SmallForm("TDriveTestForm"));
    toolkit::TDriveComboBox drive(&form, "drive");
    const LRESULT count = ::SendMessageA(drive.Handle(), CB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2) << "needs two drives";
    const char start = drive.Drive();
    EXPECT_TRUE(start >= 'a' && start <= 'z');
    struct Recorder {
        std::vector<std::string> events;
        // Notes the drive shown at the moment of the event, so the texts tell the order of the
        // events and also whether the new drive was already set.
        void Record(const char* what, TObject* sender) {
            events.push_back(what + std::string(1, static_cast<toolkit::TDriveComboBox*>(sender)->Drive()));
        }
        void Click(TObject* sender) { Record("click ", sender); }
        void Change(TObject* sender) { Record("change ", sender); }
    } recorder;
    std::vector<std::string>& events = recorder.events;
    drive.OnClick = toolkit::Bind<&Recorder::Click>(&recorder);
    drive.OnChange = toolkit::Bind<&Recorder::Change>(&recorder);
    // Pick another line, as a user does.
    char picked = 0;
    for (LRESULT i = 0; i < count && picked == 0; ++i) {
        char text[64] = {};
        ::SendMessageA(drive.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // Each line starts with its drive letter. The first one that differs from the current
        // drive is taken, and a picked letter ends the loop.
        if (text[0] != start) {
            picked = text[0];
            ::SendMessageA(drive.Handle(), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        }
    }
    // CB_SETCURSEL sends no notification, so the one that a user's choice would cause is passed on
    // by hand.
    drive.Command(CBN_SELCHANGE);
    // The click still sees the old drive, and the change sees the new one.
    EXPECT_EQ(events, (std::vector<std::string>{std::string("click ") + start, std::string("change ") + picked}));
    events.clear();
    drive.SetDrive(static_cast<char>(picked - 'a' + 'A'));  // the drive it shows: no change
    EXPECT_TRUE(events.empty());
    drive.SetDrive(start);
    // A drive set by the program brings the change event without a click.
    EXPECT_EQ(events, (std::vector<std::string>{std::string("change ") + start}));
}

// What a message box is while it is open and how it ends, seen from a timer that runs
// in the box's own message loop: the box's owner, whether the forms take input, whether
// its close box is enabled; then the timer works the box as a person would.
struct BoxVisit {
    void (*act)(HWND box) = nullptr;
    HWND owner = nullptr;
    bool closeEnabled = false;
    RECT box{};  // where it opened
    std::vector<bool> formsEnabled;
    std::vector<HWND> forms;
};
// A timer procedure gets no pointer of the caller's, so the visit is reached through this
// variable. It points to a local of the test and is valid while ShowBoxAndVisit runs.
BoxVisit* visit = nullptr;

BOOL CALLBACK FindBox(HWND h, LPARAM found) {
    char name[16] = {};
    ::GetClassNameA(h, name, sizeof name);
    // #32770 is the window class of Windows dialog boxes, message boxes among them.
    if (std::string(name) == "#32770" && ::IsWindowVisible(h)) *reinterpret_cast<HWND*>(found) = h;
    return TRUE;
}

void CALLBACK VisitBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) return;  // not made yet
    ::KillTimer(nullptr, timer);
    visit->owner = ::GetWindow(box, GW_OWNER);
    ::GetWindowRect(box, &visit->box);
    visit->closeEnabled = (::GetMenuState(::GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) == 0;
    for (HWND form : visit->forms) visit->formsEnabled.push_back(::IsWindowEnabled(form) != FALSE);
    visit->act(box);
}

int ShowBoxAndVisit(BoxVisit& v, toolkit::TMsgDlgButtons buttons) {
    // Both this and the timer must be set up first: MessageDlg does not return until the box is
    // closed, and the box's own loop delivers the timer's messages.
    visit = &v;
    ::SetTimer(nullptr, 0, 100, &VisitBox);
    return toolkit::MessageDlg("Text", toolkit::TMsgDlgType::mtConfirmation, buttons);
}

// Posted, not sent, so that the key passes through the box's message loop, where dialog keys are
// handled. It goes to the window with the focus, as a real key would.
void PressEscape(HWND box) { ::PostMessageA(::GetFocus() != nullptr ? ::GetFocus() : box, WM_KEYDOWN, VK_ESCAPE, 1); }
void ClickCloseBox(HWND box) { ::PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }
void PressYes(HWND box) { ::PostMessageA(box, WM_COMMAND, IDYES, 0); }

TEST(Box, EscapeAndTheCloseBoxAnswerNoToAQuestion) {
    struct Row {
        const char* what;
        toolkit::TMsgDlgButtons buttons;
        void (*act)(HWND);
        int answer;  // 0: any but No
        bool closeEnabled;
    };
    const Row rows[] = {
        {"Escape on a question is No (Windows ignores it)", toolkit::TMsgDlgButtons::mbYesNo, &PressEscape, IDNO, true},
        {"the close box of a question is No (Windows leaves it disabled)", toolkit::TMsgDlgButtons::mbYesNo,
         &ClickCloseBox, IDNO, true},
        {"Yes stays Yes", toolkit::TMsgDlgButtons::mbYesNo, &PressYes, IDYES, true},
        // (Windows answers OK, Wine Cancel: the program reads no answer from a message.)
        {"Escape closes a message and is no No", toolkit::TMsgDlgButtons::mbOK, &PressEscape, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BoxVisit v;
        v.act = row.act;
        const int answer = ShowBoxAndVisit(v, row.buttons);
        // 0 is no button's answer, so it can mark the row where the result differs between systems
        // and just No is ruled out.
        if (row.answer != 0) EXPECT_EQ(answer, row.answer);
        else EXPECT_NE(answer, IDNO);
        EXPECT_EQ(v.closeEnabled, row.closeEnabled);
    }
}

TEST(Box, OpensOverTheLastShownFormWithTheOtherFormsTakingNoInput) {
    // CreateForm is given a pointer variable and no options, so each form needs a type whose
    // default constructor supplies them.
    struct TFirst : toolkit::TForm {
        TFirst() : TForm(SmallForm("TBoxFirstForm")) {}
    };
    struct TSecond : toolkit::TForm {
        TSecond() : TForm(SmallForm("TBoxSecondForm")) {}
    };
    TFirst* first = nullptr;
    TSecond* second = nullptr;
    toolkit::Application.CreateForm(first);
    toolkit::Application.CreateForm(second);
    first->Show();
    // Shown last, so this form must become the owner of the box.
    second->Show();
    BoxVisit v;
    v.act = &PressYes;
    v.forms = {first->Handle(), second->Handle()};
    EXPECT_EQ(ShowBoxAndVisit(v, toolkit::TMsgDlgButtons::mbYesNo), IDYES);
    EXPECT_EQ(v.owner, second->Handle());  // above the later form, as the progress dialog over the main form
    EXPECT_EQ(v.formsEnabled, (std::vector<bool>{false, false}));  // the owner by the box, the other by the toolkit
    // Both forms must take input again once the box is closed, whichever side had disabled them.
    EXPECT_TRUE(::IsWindowEnabled(first->Handle()));
    EXPECT_TRUE(::IsWindowEnabled(second->Handle()));
    // With the later form hidden, the box must fall back to the first one and not take a hidden
    // window as its owner.
    second->Hide();
    BoxVisit alone;
    alone.act = &PressYes;
    EXPECT_EQ(ShowBoxAndVisit(alone, toolkit::TMsgDlgButtons::mbYesNo), IDYES);
    EXPECT_EQ(alone.owner, first->Handle());
    toolkit::Application.DestroyForm(second);
    toolkit::Application.DestroyForm(first);
}

TEST(Box, OverADialogOpensBesideItSoThatItStaysInSight) {
    struct TMain : toolkit::TForm {
        TMain() : TForm(SmallForm("TBoxMainForm")) {}
    };
    struct TDialog : toolkit::TForm {
        TDialog() : TForm(Options()) {}
        static toolkit::TFormOptions Options() {
            toolkit::TFormOptions o = SmallForm("TBoxDialogForm");
            o.position = toolkit::TPosition::poScreenCenter;
            o.owner = toolkit::Application.MainForm();
            return o;
        }
    };
    TMain* main = nullptr;
    TDialog* dialog = nullptr;
    toolkit::Application.CreateForm(main);
    toolkit::Application.CreateForm(dialog);
    main->Show();
    dialog->Show();
    BoxVisit v;
    v.act = &PressYes;
    EXPECT_EQ(ShowBoxAndVisit(v, toolkit::TMsgDlgButtons::mbYesNo), IDYES);
    EXPECT_EQ(v.owner, dialog->Handle());
    RECT d{}, common{};
    ::GetWindowRect(dialog->Handle(), &d);
    EXPECT_FALSE(::IntersectRect(&common, &d, &v.box)) << "the box covers the dialog";
    EXPECT_GE(v.box.top, d.bottom);  // below it: the screen has room
    toolkit::Application.DestroyForm(dialog);
    toolkit::Application.DestroyForm(main);
}

}  // namespace
