// The look of the progress dialog that the setup shows while it installs (TfrmCopy) and
// the uninstaller while it removes: a small borderless window on top of the others, a
// heading, the line naming the file at hand, a percentage bar and a button.
#pragma once

#include "app/main_layout.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"

namespace app {

namespace layout {
// The dialog's client area, and its controls relative to it.
inline constexpr int frmCopyClientWidth = 305;
inline constexpr int frmCopyClientHeight = 149;
inline constexpr TDesignRect Panel3{0, 0, 305, 149};
inline constexpr TDesignRect Gauge1{20, 68, 261, 29};
inline constexpr TDesignRect CopyLabel1{20, 40, 0, 0};  // sized to its text
inline constexpr TDesignRect CopyLabel2{92, 12, 107, 16};
inline constexpr TDesignRect btnCopyCancel{100, 108, 89, 29};
}  // namespace layout

class TProgressForm : public toolkit::TForm {
public:
    // The window class names the dialog (the setup's is TfrmCopy); the heading is Label2's.
    // Owned by `owner` (the setup's main window), it stays in front of it.
    TProgressForm(const char* className, const char* heading, const toolkit::TForm* owner = nullptr);

    toolkit::TPanel Panel3{this, "Panel3"};
    toolkit::TGauge Gauge1{&Panel3, "Gauge1"};
    toolkit::TLabel Label1{&Panel3, "Label1"};
    toolkit::TLabel Label2{&Panel3, "Label2"};
    toolkit::TButton btnCopyCancel{&Panel3, "btnCopyCancel", texts::kCancel};
};

}  // namespace app
