// The toolkit's controls: the control base classes, windowless controls (label, image,
// and the base of the gradient), and the windowed ones (panel, button, edit box, gauge).
// Windowless controls are painted by their parent in creation order, a later one over
// an earlier one. Positions and sizes are in screen pixels; forms scale their design
// values (toolkit/scale.h) before they hand them to a control.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/exception.h"
#include "toolkit/color.h"
#include "toolkit/events.h"
#include "toolkit/handles.h"

namespace toolkit {

// The plain colour of a colour value: system colours from the running system.
COLORREF ColorToRGB(TColor color);

// Fills the rectangle (right and bottom edges excluded) with a plain colour, no outline.
void FillSolid(HDC dc, const RECT& rect, COLORREF color);

// An operation that needs a window was asked of a control that has none to draw on.
class EInvalidOperation : public runtime::Exception {
public:
    explicit EInvalidOperation(const char* name) : Exception("Control '", name, "' has no parent window") {}
};

// The root of the toolkit's objects. Controls live where they are declared (members of
// their form), and are never deleted through a pointer to a base: only forms are, so only
// TForm has a virtual destructor, and the control classes are final.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

protected:
    ~TObject() = default;
};

// An event without more to tell than the control that raised it (the sender).
using TNotifyEvent = TEvent<TObject*>;

struct TFont {
    const char* name = "MS Sans Serif";
    int height = 13;  // character height in pixels (the cell height less internal leading)
    bool bold = false;
    bool italic = false;
    TColor color = clBlack;
};

// A font as a GDI object.
FontHandle CreateFontHandle(const TFont& font);

enum class TAlign { alNone, alClient };

class TWinControl;
class TGraphicControl;
class TForm;
class TButton;

class TControl : public TObject {
public:
    TControl(TWinControl* parent, const char* name);

    // The name the control was made with (a string literal: the control keeps the pointer).
    const char* Name() const { return name_; }
    TWinControl* Parent() const { return parent_; }
    TForm* Form() const;

    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.right - bounds_.left; }
    int Height() const { return bounds_.bottom - bounds_.top; }
    const RECT& BoundsRect() const { return bounds_; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeftTop(int left, int top) { SetBounds(left, top, Width(), Height()); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Delivers a window message to the control itself; the answer, or 0 when the
    // control does not handle it.
    virtual LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);

    // The control as a windowless control, a form or a button, or null when it is not
    // one. (The setup is built without run-time type information, so these take the
    // place of dynamic_cast.)
    virtual TGraphicControl* AsGraphicControl() { return nullptr; }
    virtual TForm* AsForm() { return nullptr; }
    virtual TButton* AsButton() { return nullptr; }

protected:
    ~TControl();
    // For a parent that is destroyed before its children: they have no parent from then on.
    static void Orphan(TControl& child) { child.parent_ = nullptr; }

    RECT bounds_{};
    bool visible_ = true;

private:
    const char* name_;
    TWinControl* parent_;
    TAlign align_ = TAlign::alNone;
};

// The surface a windowless control draws on: its parent's DC with the origin moved
// to the control's top-left corner and drawing clipped to the control.
class TCanvas {
public:
    explicit TCanvas(HDC dc) : dc_(dc) {}
    HDC Handle() const { return dc_; }
    void SetBrushColor(TColor color) { brush_ = ColorToRGB(color); }
    // Fills left..right-1, top..bottom-1 with the brush colour, no outline.
    void FillRect(int left, int top, int right, int bottom);

private:
    HDC dc_;
    COLORREF brush_ = RGB(255, 255, 255);
};

// A control without a window of its own, painted in its parent's paint cycle.
class TGraphicControl : public TControl {
public:
    TGraphicControl(TWinControl* parent, const char* name);

    TGraphicControl* AsGraphicControl() override { return this; }
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    // Asks the parent to repaint the control's area.
    void Invalidate();
    // Called by the parent with a canvas set up for this control.
    virtual void Paint(TCanvas& canvas) = 0;

protected:
    ~TGraphicControl();
    // Draws the control at once on its parent's window; EInvalidOperation when the
    // control has no parent window.
    void PaintNow();
};

class TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, const char* name);

    HWND Handle() const { return hwnd_.Get(); }
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    std::string Text() const;
    void SetText(const char* text);
    bool Focused() const;
    void SetFocus();
    // The client area, from (0, 0); empty while the control has no window.
    RECT ClientRect() const;
    int ClientWidth() const { return ClientRect().right; }
    int ClientHeight() const { return ClientRect().bottom; }

    // The control whose window this is, or nullptr for a window the toolkit did not make.
    static TWinControl* FromHandle(HWND hwnd);

    // Children, in creation order. A control enters its parent's list when it is made and
    // leaves it when it is destroyed.
    const std::vector<TControl*>& Controls() const { return controls_; }
    void InsertControl(TControl* child) { controls_.push_back(child); }
    void RemoveControl(TControl* child);
    // Lays out children aligned to the client area.
    void Realign();

    // Handles a message sent to the window; the toolkit's own windows route every
    // message here, each inside a guard that hands exceptions to the application.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A notification that the window sent to its parent (WM_COMMAND code).
    virtual void Command(WORD code);
    virtual void DrawItem(const DRAWITEMSTRUCT&) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT&) {}

protected:
    ~TWinControl();
    // Creates the window: a class of the toolkit's own (registered on first use and
    // routed to WndProc) or a system class such as "BUTTON" (left to its own procedure).
    void CreateHandle(const char* className, DWORD style, DWORD exStyle, bool ownClass, HWND parentOverride = nullptr);
    // Paints the background and the windowless children into the DC.
    virtual void PaintWindow(HDC dc, const RECT& client);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyFont();

    TColor color_ = clBtnFace;

private:
    // The registered window procedure of the toolkit's own window classes.
    static LRESULT CALLBACK ToolkitWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandlePaint();

    WindowHandle hwnd_;
    bool ownClass_ = false;
    std::vector<TControl*> controls_;
};

enum class TBevelCut { bvNone, bvRaised, bvLowered };

class TPanel final : public TWinControl {
public:
    TPanel(TWinControl* parent, const char* name);
    TBevelCut bevelOuter = TBevelCut::bvRaised;
    TBevelCut bevelInner = TBevelCut::bvNone;
    int bevelWidth = 1;

protected:
    void PaintWindow(HDC dc, const RECT& client) override;
};

class TLabel final : public TGraphicControl {
public:
    TLabel(TWinControl* parent, const char* name);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const char* caption);
    void SetFont(const TFont& font);  // height already scaled
    void SetTransparent(bool transparent);
    void SetWordWrap(bool wordWrap);
    void SetAutoSize(bool autoSize);
    void SetAlignment(UINT alignment);  // DT_LEFT or DT_CENTER
    // The caption's size in the label's font: on one line, or broken into lines of at
    // most that width (wrap true).
    SIZE TextExtent(int width, bool wrap) const;
    // The lowest row below the label's top that the caption's letters reach on one line,
    // of the letters that stand at or right of `fromX` (0 when none does): their ink, as
    // the font draws them, descenders included.
    int InkBottom(int fromX) const;
    void Paint(TCanvas& canvas) override;

private:
    void AdjustSize();
    std::string caption_;
    FontHandle fontHandle_;
    TColor fontColor_ = clBlack;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool autoSize_ = true;
    UINT alignment_ = DT_LEFT;
};

// A picture drawn unscaled at the control's top-left corner: an icon resource.
class TImage final : public TGraphicControl {
public:
    TImage(TWinControl* parent, const char* name);
    void LoadIconResource(int resourceId, int size);
    void Paint(TCanvas& canvas) override;

private:
    IconHandle icon_;
    int size_ = 0;
};

class TButton final : public TWinControl {
public:
    TButton(TWinControl* parent, const char* name, const char* caption, bool isDefault = false);
    bool IsDefault() const { return default_; }
    TButton* AsButton() override { return this; }
    void Click();
    void Command(WORD code) override;
    TNotifyEvent OnClick;

private:
    bool default_;
};

class TEdit final : public TWinControl {
public:
    TEdit(TWinControl* parent, const char* name);
    void Command(WORD code) override;
    TNotifyEvent OnChange;
};

// A horizontal bar from 0 to 100 with its percentage as text over it.
class TGauge final : public TWinControl {
public:
    TGauge(TWinControl* parent, const char* name);
    int Progress() const { return progress_; }
    // Limits the value to 0..100; repaints at once when the shown percentage changes.
    void SetProgress(int value);
    void SetFont(const TFont& font);

protected:
    void PaintWindow(HDC dc, const RECT& client) override;

private:
    int progress_ = 0;
    FontHandle font_;
    TColor fontColor_ = clBlack;
};

}  // namespace toolkit
