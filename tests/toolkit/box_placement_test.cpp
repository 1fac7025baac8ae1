// Where a message box opens beside a dialog, without a window.
#include <gtest/gtest.h>

#include "toolkit/box_placement.h"

namespace {

using toolkit::BoxBeside;
using toolkit::TScreenRect;

constexpr TScreenRect kWork{0, 0, 1024, 768};
// A box of 330 x 110 where the system put it, over the middle of the screen.
constexpr TScreenRect kBox{347, 329, 677, 439};

TEST(BoxPlacement, BesideTheDialogAndOnTheScreen) {
    struct Row {
        const char* what;
        TScreenRect dialog;
        TScreenRect work;
        TScreenRect expected;
    };
    const Row rows[] = {
        {"below a dialog in the middle, centred across", {390, 324, 634, 443}, kWork, {347, 453, 677, 563}},
        {"no room below: above", {390, 600, 634, 719}, kWork, {347, 480, 677, 590}},
        {"the box just fits below", {390, 400, 634, 648}, kWork, {347, 658, 677, 768}},
        {"room neither below nor above: where the system put it", {390, 100, 634, 700}, kWork, kBox},
        {"a dialog at the left edge: the box stays on the screen", {0, 324, 100, 443}, kWork, {0, 453, 330, 563}},
        {"a dialog at the right edge", {950, 324, 1024, 443}, kWork, {694, 453, 1024, 563}},
        {"a work area that does not start at 0 (a task bar at the top, a second monitor)",
         {1400, 60, 1644, 179}, {1024, 40, 2048, 808}, {1357, 189, 1687, 299}},
        {"no room below within the work area, which ends above the screen's bottom", {390, 560, 634, 679},
         {0, 0, 1024, 728}, {347, 440, 677, 550}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TScreenRect placed = BoxBeside(row.dialog, kBox, row.work, 10);
        EXPECT_EQ(placed, row.expected);
        EXPECT_EQ(placed.Width(), kBox.Width());
        EXPECT_EQ(placed.Height(), kBox.Height());
    }
}

}  // namespace
