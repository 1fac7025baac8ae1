// The setup window's routines that need no window: the backslash rule, the 120-dpi
// scaling, the placement of the two panels, and where a vendor's longer texts go.
#include <gtest/gtest.h>

#include <iterator>

#include "app/main_layout.h"
#include "toolkit/scale.h"

namespace {

TEST(WithBackslash, AddsOneWhenMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"C", "C"}, {"\\", "\\"}, {"C:", "C:\\"}, {"C:\\Temp", "C:\\Temp\\"}, {"C:\\", "C:\\"},
        {"c:\\apps\\", "c:\\apps\\"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(app::WithBackslash(path), expected) << path;
}

TEST(Scale, RoundsToNearestHalvesAway) {
    struct Case {
        int value, dpi, scaled;
    };
    const Case cases[] = {{12, 96, 10}, {8, 96, 6}, {426, 96, 341}, {675, 96, 540}, {60, 96, 48},
                          {5, 12, 1},   {-5, 12, -1}, {426, 144, 511}, {181, 144, 217}, {13, 120, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(toolkit::ScaleFromDesign(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
    EXPECT_EQ(toolkit::MulDiv(1, 1, 2), 1);
    EXPECT_EQ(toolkit::MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(toolkit::MulDiv(7, 3, 0), 0);
}

// The panels are placed from the window's normal size at the screen's resolution.
TEST(Placement, PanelsAtEachResolution) {
    struct Case {
        int dpi;
        app::TPlacement welcome, path;
    };
    const Case cases[] = {
        {120, {190, 111}, {180, 77}},
        {96, {152, 86}, {145, 61}},
        {144, {228, 135}, {217, 92}},
    };
    for (const Case& c : cases) {
        const auto s = [&](int v) { return toolkit::ScaleFromDesign(v, c.dpi); };
        const int w = s(app::layout::frmMain.width);
        const int h = s(app::layout::frmMain.height);
        EXPECT_EQ(app::PlaceWelcomePanel(w, h, s(app::layout::WelcomePanel.width), s(app::layout::WelcomePanel.height)),
                  c.welcome)
            << c.dpi;
        EXPECT_EQ(app::PlacePathPanel(w, h, s(app::layout::PathPanel.width), s(app::layout::PathPanel.height)), c.path)
            << c.dpi;
    }
    // An odd height halves as the even one below it.
    EXPECT_EQ(app::PlaceWelcomePanel(675, 427, 295, 181), app::PlaceWelcomePanel(675, 426, 295, 181));
    EXPECT_EQ(app::PlacePathPanel(675, 427, 314, 272), (app::TPlacement{180, 77}));
}

// At every resolution the tests run at, and at 168 and 240 besides, the controls of each
// panel, scaled from the design, stay inside the panel's bevel and overlap no other
// (lblProgramName lies under lblProgram by design), and both panels fit the window's
// normal size.
TEST(Placement, ControlsApartAndInsideTheirPanelsAtEachResolution) {
    namespace l = app::layout;
    struct Child {
        const char* name;
        toolkit::TDesignRect rect;
    };
    // (The labels sized to their text are left out: their sizes come from the font.)
    const Child welcome[] = {{"imgIcon", l::imgIcon},       {"lblProgram", l::lblProgram}, {"Label1", l::Label1},
                             {"btnContinue", l::btnContinue}, {"btnCancel", l::btnCancel}};
    const Child path[] = {{"txtDestPath", l::txtDestPath}, {"btnDirContinue", l::btnDirContinue},
                          {"btnDestCancel", l::btnDestCancel}, {"dir", l::dir}, {"drive", l::drive}};
    struct Panel {
        const char* name;
        toolkit::TDesignRect rect;
        const Child* children;
        std::size_t count;
    };
    const Panel panels[] = {{"WelcomePanel", l::WelcomePanel, welcome, std::size(welcome)},
                            {"PathPanel", l::PathPanel, path, std::size(path)}};
    for (const int dpi : {96, 120, 144, 168, 192, 240}) {
        const auto s = [&](int v) { return toolkit::ScaleFromDesign(v, dpi); };
        const auto scaled = [&](const toolkit::TDesignRect& r) {
            return toolkit::TDesignRect{s(r.left), s(r.top), s(r.width), s(r.height)};
        };
        for (const Panel& panel : panels) {
            const toolkit::TDesignRect p = scaled(panel.rect);
            EXPECT_LE(p.width, s(l::frmMain.width)) << panel.name << " at " << dpi;
            EXPECT_LE(p.height, s(l::frmMain.height)) << panel.name << " at " << dpi;
            const int bevel = l::panelBevelWidth;
            for (std::size_t i = 0; i < panel.count; ++i) {
                const toolkit::TDesignRect a = scaled(panel.children[i].rect);
                EXPECT_TRUE(a.left >= bevel && a.top >= bevel && a.left + a.width <= p.width - bevel &&
                            a.top + a.height <= p.height - bevel)
                    << panel.children[i].name << " leaves " << panel.name << " at " << dpi;
                for (std::size_t j = i + 1; j < panel.count; ++j) {
                    const toolkit::TDesignRect b = scaled(panel.children[j].rect);
                    const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                       a.top + a.height <= b.top || b.top + b.height <= a.top;
                    EXPECT_TRUE(apart) << panel.children[i].name << " overlaps " << panel.children[j].name << " at "
                                       << dpi;
                }
            }
        }
    }
}

// The title (60 pixels, label 328 wide at 12 with its shadow at 14) and the company line
// (27 pixels, 218 wide at 9 with its shadow at 12) in the window of 675 at 120 dpi, and
// the title at 96 dpi (window 540, label 262 at 10 with its shadow at 11).
TEST(FitText, WiderLabelThenSmallerFont) {
    struct Case {
        int textWidth, fontHeight, designWidth, windowWidth, left, shadowLeft;
        app::TTextFit fit;
        const char* what;
    };
    const Case cases[] = {
        {300, 60, 328, 675, 12, 14, {328, 60}, "the sample's title: as designed"},
        {328, 60, 328, 675, 12, 14, {328, 60}, "a title as wide as its label: as designed"},
        {329, 60, 328, 675, 12, 14, {663, 60}, "a pixel wider: the label reaches the window's edge"},
        {649, 60, 328, 675, 12, 14, {663, 60}, "as wide as the room: the designed font still"},
        {650, 60, 328, 675, 12, 14, {663, 59}, "a pixel wider than the room: a smaller font"},
        {1298, 60, 328, 675, 12, 14, {663, 30}, "twice the room: half the height"},
        {100000, 60, 328, 675, 12, 14, {663, 1}, "far too wide: never less than a pixel"},
        {400, 27, 218, 675, 9, 12, {666, 27}, "a longer company line fits in the room"},
        {981, 27, 218, 675, 9, 12, {666, 18}, "a company line wider than the room"},
        {1038, 48, 262, 540, 10, 11, {530, 24}, "at 96 dpi: the room scaled too"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::FitText(c.textWidth, c.fontHeight, c.designWidth, c.windowWidth, c.left, c.shadowLeft), c.fit)
            << c.what;
}

TEST(WelcomeGrowth, WiderPanelStillCentredWithinTheWindow) {
    struct Case {
        int lineRight, growth;
        const char* what;
    };
    // The panel of 295 in the window of 675 with a margin of 12: it may grow by 356.
    const Case cases[] = {
        {258, 0, "the sample's welcome line: as designed"},
        {283, 0, "a line that ends a margin before the panel's edge: as designed"},
        {284, 1, "a pixel longer: a pixel wider"},
        {400, 117, "a longer line"},
        {639, 356, "the longest line that the window holds"},
        {900, 356, "longer than the window holds: the widest panel, the rest cut at its edge"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::WelcomeGrowth(c.lineRight, 295, 675, 12), c.growth) << c.what;
    EXPECT_EQ(app::MostWelcomeGrowth(295, 675, 12), 356);
    // The widest panel is placed with the margin on both sides.
    const app::TPlacement widest = app::PlaceWelcomePanel(675, 426, 295 + 356, 181);
    EXPECT_EQ(widest.left, 12);
    EXPECT_EQ(675 - (widest.left + 295 + 356), 12);
    // A window too narrow for any growth leaves the panel as designed.
    EXPECT_EQ(app::WelcomeGrowth(600, 295, 300, 12), 0);
}

TEST(WelcomePanelTop, ClearOfTheCompanyLinesLetters) {
    struct Case {
        int placed, frontTop, frontInk, shadowTop, shadowInk, top;
        const char* what;
    };
    const Case cases[] = {
        {111, 81, 24, 84, 24, 111, "the sample at 120 dpi: \"Inc.\" in the panel's columns ends at its baseline"},
        {86, 65, 0, 67, 0, 86, "no letter of the line in the panel's columns"},
        {86, 65, 25, 67, 25, 92, "a vendor's longer line at 96 dpi: the descenders of \"Imaging\" over the wider panel"},
        {111, 81, 29, 84, 29, 113, "the shadow, three pixels lower, reaches further"},
        {111, 81, 30, 84, 0, 111, "a letter that ends on the panel's top edge does not move it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::WelcomePanelTop(c.placed, c.frontTop, c.frontInk, c.shadowTop, c.shadowInk), c.top) << c.what;
}

}  // namespace
