#include "toolkit/forms.h"

#include <algorithm>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/scale.h"

namespace toolkit {

namespace {
// WM_DPICHANGED, which the headers define only for newer Windows versions.
constexpr UINT kDpiChanged = 0x02E0;
}  // namespace

TForm::TForm(const TFormOptions& options)
    : TWinControl(nullptr, options.className), options_(options), pixelsPerInch_(Application.ScreenPixelsPerInch()) {
    font_ = CreateFontHandle(ScaleFont(options.font));

    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    DWORD exStyle = WS_EX_CONTROLPARENT | (options.stayOnTop ? WS_EX_TOPMOST : 0u);
    switch (options.borderStyle) {
    case TBorderStyle::bsNone: style |= WS_POPUP; break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_BORDER; break;
    case TBorderStyle::bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    if (options.borderStyle != TBorderStyle::bsNone) {
        if (options.systemMenu) style |= WS_SYSMENU;
        if (options.minimizeBox) style |= WS_MINIMIZEBOX;
        if (options.maximizeBox) style |= WS_MAXIMIZEBOX;
    }
    int width = Scale(options.width);
    int height = Scale(options.height);
    if (options.clientSize) {
        RECT r{0, 0, width, height};
        ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
        width = r.right - r.left;
        height = r.bottom - r.top;
    }
    TControl::SetBounds(Scale(options.left), Scale(options.top), width, height);
    visible_ = false;
    CreateHandle(options.className, style, exStyle, true,
                 options.owner != nullptr ? options.owner->Handle() : Application.Handle());
    ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
}

TForm::~TForm() = default;

int TForm::Scale(int designValue) const { return ScaleFromDesign(designValue, pixelsPerInch_); }

void TForm::Place(TControl& control, const TDesignRect& design) const {
    control.SetBounds(Scale(design.left), Scale(design.top), Scale(design.width), Scale(design.height));
}

TFont TForm::ScaleFont(TFont font) const {
    // The font is a copy, so the caller's design height is kept. The sign survives scaling: at 96
    // pixels per inch, -20 becomes -16.
    font.height = Scale(font.height);
    return font;
}

void TForm::SetVisible(bool visible) {
    visible_ = visible;
    if (!visible) {
        ::ShowWindow(Handle(), SW_HIDE);
        return;
    }
    int show = SW_SHOW;
    // Position and window state apply to the first showing only, so a form shown again stays where
    // it was.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (options_.position == TPosition::poScreenCenter) {
            const int left = (::GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
            const int top = (::GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
            SetBounds(left, top, Width(), Height());
        }
        if (options_.windowState == TWindowState::wsMaximized) show = SW_SHOWMAXIMIZED;
    }
    ::ShowWindow(Handle(), show);
    ::UpdateWindow(Handle());
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    // Either way the form is hidden, not destroyed, so its object and handle can be used again.
    if (Application.MainForm() == this) {
        Hide();
        Application.Terminate();
    } else {
        Hide();
    }
}

void TForm::RemoveDefaultButton(TButton* button) {
    defaultButtons_.erase(std::remove(defaultButtons_.begin(), defaultButtons_.end(), button), defaultButtons_.end());
}

TButton* TForm::ActiveDefaultButton() const {
    // Order of adding decides. IsWindowVisible also looks at the parents, so a button on a hidden
    // panel is passed over.
    for (TButton* b : defaultButtons_)
        if (b->Handle() != nullptr && ::IsWindowVisible(b->Handle()) && ::IsWindowEnabled(b->Handle())) return b;
    return nullptr;
}

bool TForm::PressEnter(HWND focus) {
    TWinControl* focused = FromHandle(focus);
    if (TButton* button = focused != nullptr ? focused->AsButton() : nullptr) {
        // A focused button that is hidden or disabled falls through to the default button.
        if (::IsWindowVisible(focus) && ::IsWindowEnabled(focus)) {
            button->Click();
            return true;
        }
    }
    if (TButton* button = ActiveDefaultButton()) {
        button->Click();
        return true;
    }
    return false;
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

namespace {

// Posted to a form that has become active: the windows it owns are put back above it.
constexpr UINT kRestackOwnedWindows = WM_APP + 1;

struct TOwnedWindows {
    HWND owner;
    std::vector<HWND> found;  // the top one first
};

BOOL CALLBACK CollectOwned(HWND window, LPARAM context) {
    auto& owned = *reinterpret_cast<TOwnedWindows*>(context);
    if (::IsWindowVisible(window) && ::GetWindow(window, GW_OWNER) == owned.owner) owned.found.push_back(window);
    return TRUE;
}

// Windows keeps the windows that a window owns above it as it brings the window to the
// top. Wine (X11, a virtual desktop) raises a window that takes the focus alone, over the
// windows it owns. So each shown window that the form owns is put on top once more, the
// lowest first: they end above it in the order they had (and the windows that they own
// go with them). A topmost one (the progress dialog) is made not topmost for a moment,
// so that the system restacks it.
void RestackOwnedWindows(HWND form) {
    TOwnedWindows owned{form, {}};
    ::EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&owned));  // in the z-order, the top one first
    constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    for (auto it = owned.found.rbegin(); it != owned.found.rend(); ++it) {
        const bool topmost = (::GetWindowLongA(*it, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (topmost) ::SetWindowPos(*it, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
        ::SetWindowPos(*it, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, kFlags);
    }
}

}  // namespace

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kRestackOwnedWindows:
        RestackOwnedWindows(Handle());
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case kDpiChanged: {
        // Moved to a screen of another resolution (the manifest declares per-monitor
        // awareness): the window takes the bounds the system proposes; its contents keep
        // the scale they were laid out at, the system's resolution at start.
        const RECT& proposed = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(Handle(), nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                       proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // Like a dialog: the focus goes back to the control that had it, or to the
        // first tab stop, when the form becomes active again.
        if (LOWORD(wParam) != WA_INACTIVE) ::PostMessageA(Handle(), kRestackOwnedWindows, 0, 0);
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(Handle(), focus)) lastFocus_ = focus;
        } else if (HIWORD(wParam) == 0) {
            HWND target = lastFocus_;
            if (target == nullptr || !::IsWindow(target) || !::IsWindowVisible(target) || !::IsChild(Handle(), target))
                target = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
            ::SetFocus(target != nullptr ? target : Handle());
            return 0;
        }
        break;
    default:
        break;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace toolkit
