// The setup window's routines that need no window: the backslash rule, the 120-dpi
// scaling and the placement of the two panels.
#include <gtest/gtest.h>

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

}  // namespace
