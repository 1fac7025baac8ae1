#include "toolkit/application.h"

#include <commctrl.h>

#include <algorithm>

namespace toolkit {

TApplication Application;

namespace {

constexpr const char* kApplicationClass = "TApplication";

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
        // Enter in an enabled form presses its button; Tab and the arrow keys move
        // between its controls as in a dialog.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && ::IsWindowEnabled(form->Handle()) &&
            Guarded([&] { return form->PressEnter(msg.hwnd); }, true))
            return true;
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

HWND TApplication::DialogOwner() const {
    HWND owner = ::GetActiveWindow();
    if (owner == nullptr && mainForm_ != nullptr) owner = mainForm_->Handle();
    return owner;
}

void TApplication::ShowException(const char* message) {
    std::string text = message;
    text += '.';
    ::MessageBoxA(DialogOwner(), text.c_str(), title_, MB_OK | MB_ICONERROR);
}

}  // namespace toolkit
