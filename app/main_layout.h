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
// Under lblProgram, which covers it: as large as that cover from its corner, so that a
// product's longer title never shows beside it.
inline constexpr TDesignRect lblProgramName{114, 62, 139, 26};
inline constexpr TDesignRect lblWelcome{100, 28, 0, 0};      // sized to its text
inline constexpr TDesignRect lblProgram{100, 56, 153, 32};
inline constexpr int programLines = 2;  // lblProgram's designed height holds two lines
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
// A vendor's longer texts: the margin they keep to the edges of the window (the title's
// left) and of the welcome panel.
inline constexpr int textMargin = 12;
}  // namespace layout

// The product's texts are in app/product_info.h.
namespace texts {
inline constexpr const char* kClickCancel = "Click Cancel to abort.";
inline constexpr const char* kSelectDirectory = "Select a directory  for installation:";
inline constexpr const char* kContinue = "Continue";
inline constexpr const char* kCancel = "Cancel";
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

// A line in large letters over the gradient (the title, the company line) with its
// shadow label: the text's width in the designed font, that font's height, the label's
// designed width, the window's outer width as it is created (its normal bounds) and the
// left edges of the label and its shadow. A text that fits the designed width changes
// nothing. A longer one gets labels that reach the window's right edge, and is to end
// within the room between the label's left edge and the window's right edge less the
// shadow's left edge as a margin: wider than that, it is set in a font whose
// height is in proportion to the room (rounded down, at least 1). Letters do not narrow
// exactly in proportion, so the smaller text may end a few pixels into the margin, which
// its label still covers.
struct TTextFit {
    int labelWidth, fontHeight;
    bool operator==(const TTextFit&) const = default;
};
constexpr TTextFit FitText(int textWidth, int fontHeight, int designWidth, int windowWidth, int left,
                           int shadowLeft) {
    if (textWidth <= designWidth) return {designWidth, fontHeight};
    const int room = windowWidth - left - shadowLeft;
    const int height = textWidth <= room ? fontHeight : fontHeight * room / textWidth;
    return {windowWidth - left, height > 0 ? height : 1};
}

// How much wider the welcome panel is made for a welcome line longer than designed: the
// line (from the panel's left edge to the line's right end) and a margin must fit, and
// the panel keeps that margin to the edges of the window's normal bounds, so it grows
// by at most windowWidth - 2 * margin - panelWidth. The placement rule then centres the
// wider panel as it centres the designed one.
constexpr int WelcomeGrowth(int lineRight, int panelWidth, int windowWidth, int margin) {
    const int most = windowWidth - 2 * margin - panelWidth;
    const int wanted = lineRight + margin - panelWidth;
    return wanted <= 0 || most <= 0 ? 0 : wanted < most ? wanted : most;
}
constexpr int MostWelcomeGrowth(int panelWidth, int windowWidth, int margin) {
    return WelcomeGrowth(windowWidth, panelWidth, windowWidth, margin);
}

// The welcome panel's top, kept clear of a line of large letters over the gradient (the
// company line and its shadow, each a label): the placement rule's top, or lower where
// the line's letters in the panel's columns reach further down. A label's ink is the
// lowest row its letters there reach below the label's top (TLabel::InkBottom), 0 when
// none of its letters stands in the panel's columns. The designed texts at the design
// size keep the rule's top; a vendor's longer company line, whose descenders reach into
// the wider panel's columns, and the rounding of other resolutions move it down.
constexpr int WelcomePanelTop(int placedTop, int frontTop, int frontInk, int shadowTop, int shadowInk) {
    int top = placedTop;
    if (frontInk > 0 && frontTop + frontInk > top) top = frontTop + frontInk;
    if (shadowInk > 0 && shadowTop + shadowInk > top) top = shadowTop + shadowInk;
    return top;
}

}  // namespace app
