// The application object: owns the forms, runs the message loop, and is where every
// exception that no handler caught ends up: its message, followed by ".", in an error
// box captioned with the application's title, after which the loop goes on.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/forms.h"

namespace toolkit {

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Visual styles, the screen's resolution and the application window.
    void Initialize();
    // The title is a string constant: the application keeps the pointer.
    const char* Title() const { return title_; }
    void SetTitle(const char* title);
    HINSTANCE Instance() const;
    HWND Handle() const { return window_.Get(); }
    int ScreenPixelsPerInch() const;
    // The full path of the running executable.
    std::string ExeName() const;

    // Builds a form owned by the application and stores it in `ref` before the form's
    // creation handler runs. The first form made is the main form.
    template <class T>
    void CreateForm(T*& ref) {
        auto form = std::make_unique<T>();
        ref = form.get();
        forms_.push_back(std::move(form));
        if (mainForm_ == nullptr) mainForm_ = ref;
        ref->DoCreate();
    }
    // Destroys a form that CreateForm made.
    void DestroyForm(TForm* form);
    TForm* MainForm() const { return mainForm_; }
    // Shows a message box (MessageBox's flags for its buttons and icon) and returns the
    // button pressed. The box opens above every window of the program: it belongs to the
    // box already open, or else to the last made form that is shown (the always-on-top
    // progress dialog over the main form). A box over a form other than the main form
    // opens beside it (below, or above where the screen has no room), so that the form
    // stays in sight. Every other form takes no input while it is
    // open. In a box of Yes and No, Escape and the close box
    // answer No, on every system (Windows' own box ignores Escape and has its close box
    // disabled when there is no Cancel button).
    int ShowBox(const char* text, const char* caption, UINT flags);

    // Shows the main form and serves messages until a quit request arrives.
    void Run();
    // Serves every message that is waiting, then returns.
    void ProcessMessages();
    // Asks the message loop to end (a quit request).
    void Terminate();
    // The application has been asked to end: by Terminate, or a quit message served.
    bool Terminated() const { return terminated_; }

    void HandleException(const std::exception& e);
    void ShowException(const char* message);
    // Shows the exception that is being handled; called only inside a catch block.
    void ShowCurrentException();

private:
    bool HandleMessage(MSG& msg);

    const char* title_ = "";
    WindowHandle window_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication Application;

// Text shown for an exception that carries no message of the system.
inline constexpr const char* kUnknownExceptionText = "Unknown exception";

// Runs f at a boundary where exceptions must not pass (a window procedure or callback):
// an exception goes to the application's handler and `failed` is returned instead.
template <class F, class R>
R Guarded(F&& f, R failed) {
    try {
        return f();
    } catch (...) {
        Application.ShowCurrentException();
        return failed;
    }
}

}  // namespace toolkit
