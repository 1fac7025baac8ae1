#include "toolkit/application.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

#include "toolkit/box_text.h"
#include "toolkit/box_placement.h"
#include "toolkit/handles.h"
#include "toolkit/scale.h"

namespace toolkit {

TApplication Application;

namespace {

constexpr const char* kApplicationClass = "TApplication";
// What a box is, kept with its window while it is open: a question; the dialog it opens beside.
constexpr const char* kQuestionProperty = "ToolkitQuestion";
constexpr const char* kBesideProperty = "ToolkitBeside";
// How far a box stays from the dialog it opens beside (design pixels).
constexpr int kBoxGap = 12;

LRESULT CALLBACK ApplicationWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Guarded(
        [&]() -> LRESULT {
            // The application window carries the task-bar button; activating it
            // activates the main form.
            if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
                TForm* main = Application.MainForm();
                if (main != nullptr && ::IsWindowVisible(main->Handle()) && ::IsWindowEnabled(main->Handle())) {
                    ::SetActiveWindow(main->Handle());
                    return 0;
                }
            }
            if (message == WM_CLOSE) {
                if (TForm* main = Application.MainForm()) main->Close();
                return 0;
            }
            return ::DefWindowProcA(hwnd, message, wParam, lParam);
        },
        LRESULT{0});
}

// A box being made: while it is made its window procedure is replaced (the first window
// without a parent that the thread makes once the box is asked for is its box). In a
// question (a box of Yes and No) the Cancel command, which Escape and the close box send
// and a box without a Cancel button ignores, reaches it as No; and its close box, which
// Windows leaves disabled in such a box, is enabled once the box has set itself up. A box
// over a dialog other than the main form (the progress dialog) is moved beside it once
// it has set itself up, so that the dialog stays in sight.
bool boxPending = false;
bool boxIsQuestion = false;
HWND boxBeside = nullptr;
HWND openBox = nullptr;
WNDPROC boxProcedure = nullptr;

void PlaceBeside(HWND box, HWND dialog) {
    RECT d{}, b{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetWindowRect(dialog, &d) || !::GetWindowRect(box, &b) ||
        !::GetMonitorInfoA(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const auto rect = [](const RECT& r) { return TScreenRect{r.left, r.top, r.right, r.bottom}; };
    const TScreenRect placed = BoxBeside(rect(d), rect(b), rect(monitor.rcWork),
                                         ScaleFromDesign(kBoxGap, Application.ScreenPixelsPerInch()));
    ::SetWindowPos(box, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool question = ::GetPropA(box, kQuestionProperty) != nullptr;
    if (question && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) wParam = IDNO;
    const LRESULT result = ::CallWindowProcA(boxProcedure, box, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        if (question) ::EnableMenuItem(::GetSystemMenu(box, FALSE), SC_CLOSE, MF_ENABLED);
        if (HWND dialog = static_cast<HWND>(::GetPropA(box, kBesideProperty))) PlaceBeside(box, dialog);
    }
    if (message == WM_NCDESTROY) {
        ::RemovePropA(box, kQuestionProperty);
        ::RemovePropA(box, kBesideProperty);
    }
    return result;
}

LRESULT CALLBACK BoxCreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && boxPending &&
        (reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->style & WS_CHILD) == 0) {
        boxPending = false;
        openBox = reinterpret_cast<HWND>(wParam);
        if (boxIsQuestion) ::SetPropA(openBox, kQuestionProperty, openBox);
        if (boxBeside != nullptr) ::SetPropA(openBox, kBesideProperty, boxBeside);
        boxProcedure = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(openBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc)));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The toolkit form whose window this is, or null.
TForm* FormOf(HWND hwnd) {
    TWinControl* control = TWinControl::FromHandle(hwnd);
    return control != nullptr ? control->AsForm() : nullptr;
}

}  // namespace

TApplication::~TApplication() {
    while (!forms_.empty()) forms_.pop_back();
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ApplicationWndProc;
    wc.hInstance = Instance();
    wc.hIcon = ::LoadIcon(Instance(), MAKEINTRESOURCE(1));
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kApplicationClass;
    ::RegisterClassExA(&wc);
    // A zero-sized window that is never seen: only its task-bar button shows, with the
    // application's title. The forms are owned by it.
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    window_.Reset(::CreateWindowExA(0, kApplicationClass, title_,
                                    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                    nullptr, nullptr, Instance(), nullptr));
}

void TApplication::SetTitle(const char* title) {
    title_ = title;
    if (window_) ::SetWindowTextA(window_.Get(), title_);
}

HINSTANCE TApplication::Instance() const { return ::GetModuleHandleA(nullptr); }

int TApplication::ScreenPixelsPerInch() const {
    WindowDc screen(nullptr);
    return ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

std::string TApplication::ExeName() const {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void TApplication::DestroyForm(TForm* form) {
    const auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& f) { return f.get() == form; });
    if (it == forms_.end()) return;
    if (mainForm_ == form) mainForm_ = nullptr;
    forms_.erase(it);
}

void TApplication::Run() {
    if (mainForm_ != nullptr) {
        if (window_) ::ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
        mainForm_->Show();
    }
    while (!terminated_) {
        MSG msg;
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            terminated_ = true;
            break;
        }
        HandleMessage(msg);
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            continue;
        }
        HandleMessage(msg);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    ::PostQuitMessage(0);
}

bool TApplication::HandleMessage(MSG& msg) {
    const HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (TForm* form = FormOf(root)) {
        // Enter in an enabled form presses its button, unless the control wants the key
        // (a drive box whose list is dropped down closes the list with it); Tab and the
        // arrow keys move between its controls as in a dialog.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && ::IsWindowEnabled(form->Handle()) &&
            (::SendMessageA(msg.hwnd, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&msg)) & DLGC_WANTMESSAGE) == 0 &&
            Guarded([&] { return form->PressEnter(msg.hwnd); }, true))
            return true;
        // Alt+F4 closes the form, as the system's default handling of the key does in any
        // window; passed on here, so that a control that hands its keys on elsewhere (Wine's
        // drop-down list box gives them to its list) does not lose it.
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (HIWORD(msg.lParam) & KF_ALTDOWN) != 0) {
            ::PostMessageA(root, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        if (::IsDialogMessageA(root, &msg)) return true;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    return true;
}

void TApplication::HandleException(const std::exception& e) { ShowException(e.what()); }

void TApplication::ShowCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException(kUnknownExceptionText);
    }
}

int TApplication::ShowBox(const char* text, const char* caption, UINT flags) {
    // The box belongs to the box already open, or else to the last made form that is
    // shown (the progress dialog, always on top, over the main form): a box stays above
    // its owner, so it opens above every window of the program.
    HWND owner = openBox;
    for (auto it = forms_.rbegin(); owner == nullptr && it != forms_.rend(); ++it)
        if (::IsWindowVisible((*it)->Handle())) owner = (*it)->Handle();
    // MessageBox disables its owner; the other forms take no input either while the box
    // is open. (The application window has no area to click, and activated from the task
    // bar it hands on only to a main form that takes input.) Bit i: forms_[i]; a program
    // has a handful of forms.
    std::uint32_t disabled = 0;
    for (std::size_t i = 0; i < forms_.size() && i < 32; ++i) {
        const HWND h = forms_[i]->Handle();
        if (h != owner && ::IsWindowEnabled(h)) {
            ::EnableWindow(h, FALSE);
            disabled |= 1u << i;
        }
    }
    // A box beside a form other than the main form (the progress dialog) makes that form
    // the active window first: the box opens beside it, and the form then lies over the
    // window that the user clicked last (under Wine a click raises the clicked window
    // alone, over the windows it owns). A box of the main form activates nothing, so that
    // a program the setup started (the README in the editor) stays in front of the window.
    const TForm* ownerForm = FormOf(owner);
    if (ownerForm != nullptr && ownerForm != mainForm_ && ::GetActiveWindow() != owner) ::SetActiveWindow(owner);
    const HookHandle hook(::SetWindowsHookExA(WH_CBT, &BoxCreationHook, nullptr, ::GetCurrentThreadId()));
    boxPending = true;
    boxIsQuestion = (flags & MB_YESNO) != 0;
    boxBeside = ownerForm != nullptr && ownerForm != mainForm_ ? owner : nullptr;
    const HWND outer = openBox;
    // A long path would widen the box past the screen's edge: it is broken to fit.
    const int answer = ::MessageBoxA(owner, FitBoxText(text).c_str(), caption, flags | MB_APPLMODAL);
    openBox = outer;
    boxPending = false;
    for (std::size_t i = 0; i < forms_.size() && i < 32; ++i)
        if ((disabled & 1u << i) != 0) ::EnableWindow(forms_[i]->Handle(), TRUE);
    return answer;
}

void TApplication::ShowException(const char* message) {
    std::string text = message;
    text += '.';
    ShowBox(text.c_str(), title_, MB_OK | MB_ICONERROR);
}

}  // namespace toolkit
