// Forms: top-level windows that hold the controls. A form is designed at 120 pixels per
// inch; its bounds and font are scaled to the screen when it is created, and so are the
// values its subclass lays out with Scale().
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/scale.h"

namespace toolkit {

enum class TBorderStyle { bsSizeable, bsSingle, bsNone };
enum class TWindowState { wsNormal, wsMaximized };
enum class TPosition { poDesigned, poScreenCenter };

class TForm;

struct TFormOptions {
    const char* className = "TForm";  // the window class, so a form can be found by it
    // The form that owns this one, which then stays above it whatever is clicked, and
    // goes with it; none: the application window owns it.
    const TForm* owner = nullptr;
    int left = 0, top = 0, width = 0, height = 0;  // design values, outer bounds
    bool clientSize = false;  // width and height give the client area instead
    TBorderStyle borderStyle = TBorderStyle::bsSizeable;
    bool systemMenu = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    TWindowState windowState = TWindowState::wsNormal;
    TPosition position = TPosition::poDesigned;
    bool stayOnTop = false;
    TFont font;  // design height
};

// Asks whether the form may close: clearing canClose keeps it open.
using TCloseQueryEvent = TEvent<TObject*, bool&>;

class TForm : public TWinControl {
public:
    explicit TForm(const TFormOptions& options);
    virtual ~TForm();

    TForm* AsForm() override { return this; }
    int PixelsPerInch() const { return pixelsPerInch_; }
    // A design length on this screen.
    int Scale(int designValue) const;
    // A design font on this screen.
    TFont ScaleFont(TFont font) const;
    // Gives a control its designed position and size, scaled to this screen.
    void Place(TControl& control, const TDesignRect& design) const;
    HFONT FontObject() const { return font_.Get(); }

    void SetCaption(const char* caption) { SetText(caption); }
    // Shows the form (maximised or centred as designed) or hides it.
    void SetVisible(bool visible) override;
    // Asks to close: the close query first; then the main form ends the application
    // and any other form is hidden.
    void Close();
    bool CloseQuery();

    WORD NextControlId() { return nextId_++; }
    void AddDefaultButton(TButton* button) { defaultButtons_.push_back(button); }
    void RemoveDefaultButton(TButton* button);
    // The default button of what is shown now: the first visible, enabled one.
    TButton* ActiveDefaultButton() const;
    // Enter pressed in the form: a focused button is pressed, otherwise the default
    // button of the shown panel. False when there is none.
    bool PressEnter(HWND focus);

    // Run by the application once the form is built and stored in its variable.
    void DoCreate();

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    TFormOptions options_;
    int pixelsPerInch_;
    FontHandle font_;
    WORD nextId_ = 100;
    std::vector<TButton*> defaultButtons_;
    bool shownOnce_ = false;
    HWND lastFocus_ = nullptr;
};

}  // namespace toolkit
