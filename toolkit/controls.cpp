#include "toolkit/controls.h"

#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/forms.h"

namespace toolkit {

namespace {

// The window property that ties a window to its control.
constexpr const char* kControlProperty = "Kirv.Toolkit.Control";

// Called for every own-class window, so a class that is already registered is left as it is. No
// background brush is set, because WndProc claims WM_ERASEBKGND and the paint cycle fills the
// client area. The redraw styles repaint the whole window on a size change, which bevels and
// centred text need.
void RegisterOwnClass(const char* className, WNDPROC windowProc) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExA(Application.Instance(), className, &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = Application.Instance();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIcon(Application.Instance(), MAKEINTRESOURCE(1));
    wc.lpszClassName = className;
    ::RegisterClassExA(&wc);
}

}  // namespace

static_assert(clScrollBar == (clSystemColor | COLOR_SCROLLBAR) && clWindow == (clSystemColor | COLOR_WINDOW) &&
                  clWindowText == (clSystemColor | COLOR_WINDOWTEXT) && clBtnFace == (clSystemColor | COLOR_BTNFACE) &&
                  clBtnShadow == (clSystemColor | COLOR_BTNSHADOW) &&
                  clBtnHighlight == (clSystemColor | COLOR_BTNHIGHLIGHT),
              "the system colours are the system's COLOR_ indices");

// The top bit selects the kind: clBtnFace is 0x8000000F, so index 15 goes to GetSysColor, while
// clBlue, 0x00FF0000, passes through unchanged. The lookup happens on each call, so a repaint
// picks up changed system colours.
COLORREF ColorToRGB(TColor color) {
    if ((color & clSystemColor) != 0) return ::GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

// Uses the stock DC brush, so there is no brush to create or delete; the DC keeps the new brush
// colour afterwards.
void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    ::SetDCBrushColor(dc, color);
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

// The negated height asks Windows for a character height; a positive one would mean the cell
// height, which includes internal leading, and give smaller text.
FontHandle CreateFontHandle(const TFont& font) {
    return FontHandle(::CreateFontA(-font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic ? TRUE : FALSE,
                                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name));
}

// ---- TControl ----

TControl::TControl(TWinControl* parent, const char* name) : name_(name), parent_(parent) {
    if (parent_ != nullptr) parent_->InsertControl(this);
}

TControl::~TControl() {
    // Takes the pointer out of the parent's list, which Realign and PaintWindow walk and would
    // otherwise follow to a destroyed control.
    if (parent_ != nullptr) parent_->RemoveControl(this);
}

TForm* TControl::Form() const {
    TControl* c = const_cast<TControl*>(this);
    while (c->parent_ != nullptr) c = c->parent_;
    return c->AsForm();
}

// Stores edges, not sizes: (10, 20, 100, 30) becomes {10, 20, 110, 50}, in the parent's client
// coordinates. Only the record changes here; the overrides move the window or invalidate the area.
void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = RECT{left, top, left + width, top + height};
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) { visible_ = visible; }

// Zero means the message was not handled; PaintWindow relies on this to fill the background itself
// when no child answers WM_ERASEBKGND.
LRESULT TControl::Perform(UINT, WPARAM, LPARAM) { return 0; }

// ---- TCanvas ----

void TCanvas::FillRect(int left, int top, int right, int bottom) {
    FillSolid(dc_, RECT{left, top, right, bottom}, brush_);
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TWinControl* parent, const char* name) : TControl(parent, name) {}

// Runs while the parent link still exists, so the area is marked for repainting before the base
// destructor takes the control off the list.
TGraphicControl::~TGraphicControl() { Invalidate(); }

// Invalidated twice: the first call covers the old place, so the parent paints over what was
// there, and the second covers the new one.
void TGraphicControl::SetBounds(int left, int top, int width, int height) {
    Invalidate();
    TControl::SetBounds(left, top, width, height);
    Invalidate();
}

void TGraphicControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    TControl::SetVisible(visible);
    Invalidate();
}

void TGraphicControl::Invalidate() {
    if (Parent() != nullptr && Parent()->Handle() != nullptr) ::InvalidateRect(Parent()->Handle(), &bounds_, FALSE);
}

// Draws straight to the parent's window without waiting for WM_PAINT, and does not restore the
// background beneath. Without a parent window it throws, with the control's name as the message
// argument. The order of the locals matters: saved is destroyed before dc, while the device
// context is still held.
void TGraphicControl::PaintNow() {
    if (Parent() == nullptr || Parent()->Handle() == nullptr) throw EInvalidOperation(Name());
    WindowDc dc(Parent()->Handle());
    SavedDc saved(dc.Get());
    ::SetViewportOrgEx(dc.Get(), Left(), Top(), nullptr);
    ::IntersectClipRect(dc.Get(), 0, 0, Width(), Height());
    TCanvas canvas(dc.Get());
    Paint(canvas);
}

// ---- TWinControl ----

TWinControl::TWinControl(TWinControl* parent, const char* name) : TControl(parent, name) {}

TWinControl::~TWinControl() {
    for (TControl* c : controls_) Orphan(*c);  // children that outlive us
    // With the property gone, messages sent while the window is being destroyed find no control in
    // ToolkitWndProc and go to DefWindowProc, instead of reaching a partly destroyed object.
    if (hwnd_) ::RemovePropA(hwnd_.Get(), kControlProperty);
}

void TWinControl::RemoveControl(TControl* child) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), child), controls_.end());
}

// Returns null for windows the toolkit did not make. The property must hold a TWinControl pointer
// exactly, as both places that set it do, because the cast back from void* adjusts nothing.
TWinControl* TWinControl::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    return static_cast<TWinControl*>(::GetPropA(hwnd, kControlProperty));
}

// Called from constructors, so messages that arrive during creation reach only the overrides of
// the class whose constructor is running. For an own class, ToolkitWndProc takes the handle and
// sets the property at WM_NCCREATE, from the pointer passed as the last argument; for a system
// class both happen after CreateWindowExA returns. If creation fails, nothing is thrown.
void TWinControl::CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass, HWND parentOverride) {
    ownClass_ = ownClass;
    if (ownClass) RegisterOwnClass(className, ToolkitWndProc);
    HWND parentWindow = parentOverride;
    HMENU id = nullptr;
    if (Parent() != nullptr) {
        parentWindow = Parent()->Handle();
        style |= WS_CHILD;
        // For a child window the menu argument carries the control's id, by which WM_MEASUREITEM
        // finds the control again.
        if (TForm* form = Form()) id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form->NextControlId()));
    }
    if (visible_ && Parent() != nullptr) style |= WS_VISIBLE;
    HWND hwnd = ::CreateWindowExA(exStyle, className, "", style, Left(), Top(), Width(), Height(), parentWindow, id,
                                  Application.Instance(), this);
    if (hwnd == nullptr) return;
    if (!hwnd_) hwnd_.Reset(hwnd);  // own classes took it on WM_NCCREATE already
    ::SetPropA(hwnd, kControlProperty, this);
    ApplyFont();
}

void TWinControl::ApplyFont() {
    TForm* form = Form();
    // The window uses the form's font without owning it, so the font object must outlive its use
    // here. A form is not given its own font.
    if (form != nullptr && form != this && form->FontObject() != nullptr)
        ::SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(form->FontObject()), FALSE);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    // For an own-class window a change of size sends WM_SIZE, whose handler realigns the children
    // in turn; the bounds are therefore recorded first.
    if (hwnd_) ::MoveWindow(Handle(), left, top, width, height, TRUE);
}

void TWinControl::SetVisible(bool visible) {
    TControl::SetVisible(visible);
    if (!hwnd_) return;
    const HWND focus = ::GetFocus();
    // Found out before hiding. IsChild covers focus held by a window inside this one, such as an
    // edit on a panel.
    const bool hadFocus = !visible && focus != nullptr && (focus == Handle() || ::IsChild(Handle(), focus));
    ::ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
    if (hadFocus) {
        // The focus leaves with the hidden control: to the form's first tab stop that
        // is still shown, or to the form itself.
        if (TForm* form = Form()) {
            HWND next = ::GetNextDlgTabItem(form->Handle(), nullptr, FALSE);
            ::SetFocus(next != nullptr && ::IsWindowVisible(next) ? next : form->Handle());
        }
    }
}

std::string TWinControl::Text() const {
    if (!hwnd_) return {};
    const int length = ::GetWindowTextLengthA(Handle());
    // One extra byte for the terminator: for "abc" the length is 3, the buffer 4, and the text is
    // cut back to the 3 characters copied. The reported length may exceed the real one, so the
    // count copied decides.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = ::GetWindowTextA(Handle(), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

void TWinControl::SetText(const char* text) {
    if (hwnd_) ::SetWindowTextA(Handle(), text);
}

bool TWinControl::Focused() const { return hwnd_ && ::GetFocus() == Handle(); }

void TWinControl::SetFocus() {
    if (hwnd_) ::SetFocus(Handle());
}

RECT TWinControl::ClientRect() const {
    RECT r{};
    if (hwnd_) ::GetClientRect(Handle(), &r);
    return r;
}

// Only alClient children are moved, each to the full client area. Before the window exists
// ClientRect is all zeros, so they get an empty size until a later WM_SIZE.
void TWinControl::Realign() {
    const RECT client = ClientRect();
    for (TControl* c : controls_)
        if (c->Align() == TAlign::alClient) c->SetBounds(0, 0, client.right, client.bottom);
}

LRESULT TWinControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(Handle(), message, wParam, lParam);
}

void TWinControl::PaintWindow(HDC dc, const RECT& client) {
    // A windowless child that answers the erase-background message takes over the
    // background (the gradient covers the whole client area); otherwise it is filled.
    bool erased = false;
    for (TControl* c : controls_) {
        TGraphicControl* g = c->AsGraphicControl();
        if (g != nullptr && g->Visible() && g->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0)
            erased = true;
    }
    if (!erased) FillSolid(dc, client, ColorToRGB(color_));
    // Later entries of controls_ draw over earlier ones. Each control paints with its own top left
    // corner as the origin: a label at (10, 20) of 50 by 12 draws from (0, 0), clipped to 50 by
    // 12. The saved state ends with each pass, so one control's clip does not cut the next.
    for (TControl* c : controls_) {
        TGraphicControl* g = c->AsGraphicControl();
        if (g == nullptr || !g->Visible()) continue;
        RECT overlap{};
        if (!::IntersectRect(&overlap, &g->BoundsRect(), &client)) continue;
        SavedDc saved(dc);
        ::SetViewportOrgEx(dc, g->Left(), g->Top(), nullptr);
        ::IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
        TCanvas canvas(dc);
        g->Paint(canvas);
    }
}

LRESULT TWinControl::HandlePaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Handle(), &ps);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    if (client.right > 0 && client.bottom > 0) {
        // Drawn off screen first, so the background never shows through the labels.
        MemoryDc memory(::CreateCompatibleDC(dc));
        // Made compatible with the window's DC, because a new memory DC holds a one-by-one
        // monochrome bitmap and would give a monochrome result.
        BitmapHandle bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
        if (memory && bitmap) {
            // Declared after the bitmap and the memory DC, so it is destroyed before them and the
            // bitmap is no longer selected when it is deleted. If either could not be made,
            // painting goes directly to the window.
            SelectedObject selected(memory.Get(), bitmap.Get());
            PaintWindow(memory.Get(), client);
            const RECT& r = ps.rcPaint;
            ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.Get(), r.left, r.top, SRCCOPY);
        } else {
            PaintWindow(dc, client);
        }
    }
    ::EndPaint(Handle(), &ps);
    return 0;
}

void TWinControl::Command(WORD) {}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return HandlePaint();
    case WM_ERASEBKGND:
        return 1;  // the paint cycle draws the whole client area
    case WM_SIZE:
        Realign();
        return 0;
    // Controls notify their parent, not themselves: lParam is the child's window and the high word
    // of wParam the notification code, which is handed to that child's Command.
    case WM_COMMAND:
        if (lParam != 0) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) child->Command(HIWORD(wParam));
        }
        return 0;  // commands without a control (the dialog keys' IDOK, IDCANCEL) do nothing
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (TWinControl* child = FromHandle(dis->hwndItem)) {
            child->DrawItem(*dis);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Unlike WM_DRAWITEM, this message carries only a control id and no window handle, hence
        // the search by id among this window's direct children.
        if (TWinControl* child = FromHandle(::GetDlgItem(Handle(), static_cast<int>(mis->CtlID)))) {
            child->MeasureItem(*mis);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::ToolkitWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Some messages can arrive before WM_NCCREATE; they find no property yet and get the default
    // handling below.
    if (message == WM_NCCREATE) {
        auto* control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (control != nullptr) {
            control->hwnd_.Reset(hwnd);
            ::SetPropA(hwnd, kControlProperty, control);
        }
    }
    TWinControl* control = TWinControl::FromHandle(hwnd);
    if (control == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::RemovePropA(hwnd, kControlProperty);
        // The last message of a window: the control gives up the handle without destroying it,
        // since Windows is already doing so.
        control->hwnd_.Release();
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return Guarded([&] { return control->WndProc(message, wParam, lParam); }, LRESULT{0});
}

// ---- TPanel ----

namespace {

// Draws one-pixel rings from the outside in and leaves r as the area inside them: {0, 0, 100, 50}
// with width 2 ends as {2, 2, 98, 48}. The top right and bottom left corner pixels take the
// bottomRight colour.
void Frame3D(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, int width) {
    for (int i = 0; i < width; ++i) {
        FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
        FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
        FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        ::InflateRect(&r, -1, -1);
    }
}

void Bevel(HDC dc, RECT& r, TBevelCut cut, int width) {
    if (cut == TBevelCut::bvNone) return;
    const COLORREF light = ColorToRGB(clBtnHighlight);
    const COLORREF dark = ColorToRGB(clBtnShadow);
    if (cut == TBevelCut::bvRaised) Frame3D(dc, r, light, dark, width);
    else Frame3D(dc, r, dark, light, width);
}

}  // namespace

TPanel::TPanel(TWinControl* parent, const char* name) : TWinControl(parent, name) {
    // WS_CLIPCHILDREN keeps the panel's off-screen copy from painting over its child windows, and
    // WS_EX_CONTROLPARENT lets Tab reach the controls inside it.
    CreateHandle("TPanel", WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, true);
}

void TPanel::PaintWindow(HDC dc, const RECT& client) {
    TWinControl::PaintWindow(dc, client);
    RECT r = client;
    // Drawn last, so the bevel covers graphic controls that touch the edge. The outer bevel
    // shrinks r and the inner one starts there; with bvNone r stays unchanged.
    Bevel(dc, r, bevelOuter, bevelWidth);
    Bevel(dc, r, bevelInner, bevelWidth);
}

// ---- TLabel ----

TLabel::TLabel(TWinControl* parent, const char* name) : TGraphicControl(parent, name) {
    if (TForm* form = Form()) SetFont(form->ScaleFont(TFont{}));
}

void TLabel::SetCaption(const char* caption) {
    caption_ = caption;
    AdjustSize();
    // AdjustSize invalidates only through SetBounds, which it skips when automatic sizing is off,
    // so the new text needs this call too.
    Invalidate();
}

void TLabel::SetFont(const TFont& font) {
    fontHandle_ = CreateFontHandle(font);
    fontColor_ = font.color;
    AdjustSize();
    Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    AdjustSize();
    Invalidate();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TLabel::SetAlignment(UINT alignment) {
    alignment_ = alignment;
    Invalidate();
}

// An empty caption is measured as a space, so the label keeps the height of a line. The tab,
// prefix and wrap flags must match those in Paint, or the text drawn would not fit the measured
// size.
SIZE TLabel::TextExtent(int width, bool wrap) const {
    WindowDc screen(nullptr);
    SelectedObject font(screen.Get(), fontHandle_.Get());
    RECT r{0, 0, wrap ? width : 0, 0};
    ::DrawTextA(screen.Get(), caption_.empty() ? " " : caption_.c_str(), -1, &r,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : 0u));
    return SIZE{r.right, r.bottom};
}

int TLabel::InkBottom(int fromX) const {
    WindowDc screen(nullptr);
    const HDC dc = screen.Get();
    SelectedObject font(dc, fontHandle_.Get());
    TEXTMETRICA metrics;
    if (!::GetTextMetricsA(dc, &metrics)) return 0;
    static constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    int x = 0, bottom = 0;
    for (const char c : caption_) {
        SIZE advance{};
        ::GetTextExtentPoint32A(dc, &c, 1, &advance);
        GLYPHMETRICS glyph;
        if (::GetGlyphOutlineA(dc, static_cast<unsigned char>(c), GGO_METRICS, &glyph, 0, nullptr, &kIdentity) !=
                GDI_ERROR &&
            x + glyph.gmptGlyphOrigin.x + static_cast<LONG>(glyph.gmBlackBoxX) > fromX)
            bottom = std::max(bottom, static_cast<int>(metrics.tmAscent - glyph.gmptGlyphOrigin.y +
                                                       static_cast<LONG>(glyph.gmBlackBoxY)));
        x += advance.cx;
    }
    return bottom;
}

void TLabel::AdjustSize() {
    if (!fontHandle_) return;
    if (autoSize_) {
        const SIZE size = TextExtent(Width(), wordWrap_);
        SetBounds(Left(), Top(), wordWrap_ ? Width() : size.cx, size.cy);
        return;
    }
    // A label of designed size is at least one line of its font tall, ascent and descent.
    const int line = static_cast<int>(TextExtent(0, false).cy);
    if (Height() < line) SetBounds(Left(), Top(), Width(), line);
}

void TLabel::Paint(TCanvas& canvas) {
    const HDC dc = canvas.Handle();
    if (!transparent_ && Parent() != nullptr) {
        canvas.SetBrushColor(clBtnFace);
        canvas.FillRect(0, 0, Width(), Height());
    }
    SelectedObject font(dc, fontHandle_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ColorToRGB(fontColor_));
    RECT r{0, 0, Width(), Height()};
    ::DrawTextA(dc, caption_.c_str(), -1, &r, alignment_ | DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u));
}

// ---- TImage ----

TImage::TImage(TWinControl* parent, const char* name) : TGraphicControl(parent, name) {}

// The icon is loaded without LR_SHARED, so it belongs to this control. If loading fails the handle
// is null and Paint draws nothing.
void TImage::LoadIconResource(int resourceId, int size) {
    icon_.Reset(static_cast<HICON>(
        ::LoadImageA(Application.Instance(), MAKEINTRESOURCEA(resourceId), IMAGE_ICON, size, size, 0)));
    size_ = size;
    Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
    if (icon_) ::DrawIconEx(canvas.Handle(), 0, 0, icon_.Get(), size_, size_, 0, nullptr, DI_NORMAL);
}

// ---- TButton ----

TButton::TButton(TWinControl* parent, const char* name, const char* caption, bool isDefault)
    : TWinControl(parent, name), default_(isDefault) {
    CreateHandle("BUTTON", WS_TABSTOP | WS_CLIPSIBLINGS | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, false);
    SetText(caption);
    if (isDefault) {
        if (TForm* form = Form()) form->AddDefaultButton(this);
    }
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED) Click();
}

// ---- TEdit ----

TEdit::TEdit(TWinControl* parent, const char* name) : TWinControl(parent, name) {
    CreateHandle("EDIT", WS_TABSTOP | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, false);
}

// A single-line edit also sends EN_CHANGE when its text is set by code, so OnChange runs after
// SetText as well as after typing.
void TEdit::Command(WORD code) {
    if (code == EN_CHANGE && OnChange) OnChange(this);
}

// ---- TGauge ----

namespace {

// The gauge's percentage as shown, "0%" to "100%".
using TPercentText = char[8];
// The longest text, "100%", takes 5 bytes with its terminator. wsprintfA checks no length, so
// callers must keep to the range that SetProgress clamps to.
void FormatPercent(TPercentText& text, int percent) { ::wsprintfA(text, "%d%%", percent); }

}  // namespace

TGauge::TGauge(TWinControl* parent, const char* name) : TWinControl(parent, name) {
    CreateHandle("TGauge", WS_CLIPSIBLINGS, 0, true);
    // Set here because SetProgress writes the text only when the value changes.
    SetText("0%");
    if (TForm* form = Form()) SetFont(form->ScaleFont(TFont{}));
}

void TGauge::SetFont(const TFont& font) {
    font_ = CreateFontHandle(font);
    fontColor_ = font.color;
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Out-of-range values are clamped, so 150 shows as 100%. UpdateWindow paints at once, so the bar
// moves even while the caller is busy and serves no messages.
void TGauge::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    if (value == progress_) return;
    progress_ = value;
    // The window's text is the percentage too, for screen readers and the UI driver.
    TPercentText text;
    FormatPercent(text, progress_);
    SetText(text);
    if (Handle() != nullptr) {
        ::InvalidateRect(Handle(), nullptr, FALSE);
        ::UpdateWindow(Handle());
    }
}

void TGauge::PaintWindow(HDC dc, const RECT& client) {
    RECT r = client;
    ::SetDCBrushColor(dc, RGB(0, 0, 0));
    ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    ::InflateRect(&r, -1, -1);
    // With a client width of 202 the frame leaves 1 to 201; at 25 percent the split is 1 + 50 =
    // 51, so the bar covers 1 to 51. At 0 or 100 one of the two parts is empty.
    const int split = r.left + MulDiv(r.right - r.left, progress_, 100);
    const RECT done{r.left, r.top, split, r.bottom};
    const RECT rest{split, r.top, r.right, r.bottom};
    FillSolid(dc, done, ColorToRGB(fontColor_));
    FillSolid(dc, rest, RGB(255, 255, 255));
    // The percentage in the font colour over the empty part, inverted over the bar.
    TPercentText text;
    FormatPercent(text, progress_);
    SelectedObject font(dc, font_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    // The same text is drawn twice in the same place, clipped to one part each time, so a digit
    // that crosses the bar's end changes colour there. The saved state must end with each pass, or
    // the second clip would intersect the first and leave nothing.
    for (int part = 0; part < 2; ++part) {
        SavedDc saved(dc);
        const RECT& clip = part == 0 ? done : rest;
        ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        ::SetTextColor(dc, part == 0 ? RGB(255, 255, 255) : ColorToRGB(fontColor_));
        RECT textRect = r;
        ::DrawTextA(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

}  // namespace toolkit
