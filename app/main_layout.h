// The setup window's layout, its texts and the routines that need no window: portable,
// so the arithmetic is tested natively. Positions are left, top, width, height at 120 pixels
// per inch, relative to the parent's client area.
#pragma once

#include <string>

#include "toolkit/scale.h"

namespace app {

using toolkit::TDesignRect;

namespace layout {
// The window's normal bounds (it opens maximised).
inline constexpr TDesignRect frmMain{125, 112, 675, 426};
inline constexpr TDesignRect lblShadowName{14, 12, 328, 67};
inline constexpr TDesignRect lblTopName{12, 8, 328, 67};
inline constexpr TDesignRect Label4{12, 84, 218, 31};
inline constexpr TDesignRect Label3{9, 81, 218, 31};
// The two panels are placed when the window is created; only their sizes are designed.
inline constexpr TDesignRect WelcomePanel{0, 0, 295, 181};
inline constexpr TDesignRect imgIcon{16, 30, 69, 79};
inline constexpr TDesignRect lblProgramName{114, 62, 0, 0};  // sized to its text
inline constexpr TDesignRect lblWelcome{100, 28, 0, 0};      // sized to its text
inline constexpr TDesignRect lblProgram{100, 56, 153, 32};
inline constexpr TDesignRect Label1{100, 96, 141, 17};
inline constexpr TDesignRect btnContinue{35, 129, 90, 28};
inline constexpr TDesignRect btnCancel{150, 129, 91, 29};
inline constexpr TDesignRect PathPanel{0, 0, 314, 272};
inline constexpr TDesignRect lblDestDir{18, 18, 0, 0};  // sized to its text
inline constexpr TDesignRect txtDestPath{16, 44, 281, 24};
inline constexpr TDesignRect btnDirContinue{208, 81, 89, 29};
inline constexpr TDesignRect btnDestCancel{208, 117, 89, 29};
inline constexpr TDesignRect dir{16, 80, 177, 133};
inline constexpr TDesignRect drive{16, 224, 177, 22};
inline constexpr int dirItemHeight = 16;
inline constexpr int titleFontHeight = 60;  // "Times New Roman", bold italic
inline constexpr int byFontHeight = 27;     // "Times New Roman", bold italic
inline constexpr int panelBevelWidth = 2;
}  // namespace layout

namespace texts {
inline constexpr const char* kProductTitle = "Quillon 2.03";
inline constexpr const char* kWelcome = "Welcome to Quillon Setup!";
inline constexpr const char* kProgram = "This program will install Quillon on your system.";
inline constexpr const char* kCaption = "Quillon Setup";
inline constexpr const char* kBy = "by: Kestrova, Inc.";
inline constexpr const char* kClickCancel = "Click Cancel to abort.";
inline constexpr const char* kSelectDirectory = "Select a directory  for installation:";
inline constexpr const char* kContinue = "Continue";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kDefaultDestination = "C:\\Program Files\\Quillon";
inline constexpr const char* kProductFolder = "Quillon";
inline constexpr const char* kUnableToAccess = "Unable to access ";
inline constexpr const char* kCloseQuestion =
    "Setup is not complete.  If you abort now, the program may not run properly.  "
    "Are you sure you want to cancel installation? ";
inline constexpr const char* kFontTitle = "Times New Roman";
inline constexpr const char* kFontDialog = "MS Sans Serif";
}  // namespace texts

// The path with one trailing backslash when it is longer than one character and
// does not end in one; otherwise unchanged.
inline std::string WithBackslash(const std::string& path) {
    if (path.size() > 1 && path.back() != '\\') return path + "\\";
    return path;
}

struct TPlacement {
    int left, top;
    bool operator==(const TPlacement&) const = default;
};

// Where the panels go, from the window's outer width and height as they stand when it is
// created (its normal bounds) and each panel's own size; "/" truncates toward zero.
constexpr TPlacement PlaceWelcomePanel(int windowWidth, int windowHeight, int width, int height) {
    return {windowWidth / 2 - width / 2, windowHeight / 2 - height / 2 - 12};
}
constexpr TPlacement PlacePathPanel(int windowWidth, int windowHeight, int width, int height) {
    return {windowWidth / 2 - width / 2, windowHeight / 2 - height / 2};
}

}  // namespace app
