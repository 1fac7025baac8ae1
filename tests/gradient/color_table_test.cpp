// The gradient's colour table, the colour scheme lookup and the band geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "gradient/color_table.h"
#include "gradient/errors.h"
#include "runtime/memory/memory_registry.h"

namespace {

using gradient::PackRGB;
using gradient::TRGBParts;
using toolkit::TColor;

// Scheme writes its values under this key, and the missing-key test removes it again.
constexpr const char* kColors = "Control Panel\\Colors";

constexpr TColor Rgb(int r, int g, int b) { return PackRGB({r, g, b}); }

// GoogleTest builds a new fixture for each test, so the registry starts without values and without
// recorded reads. A scheme set by one test can't reach another.
class ColorTableTest : public ::testing::Test {
protected:
    runtime::TMemoryRegistry registry;
    void Scheme(const char* name, const char* text) { registry.SetString(kColors, name, text); }
    // With swap set the table runs from end to start. Every call resolves both colours anew
    // through the registry's factory, so a value changed between two calls shows in the second
    // table.
    gradient::TColorTable Table(TColor start, TColor end, bool swap = false) {
        return gradient::MakeColorTable(start, end, swap, registry.Factory());
    }
};

// Blue falls by 255 over the 255 steps between entry 0 and entry 255, exactly one level each, so
// no rounding can hide an entry that is off by one. Entry 10 is blue 245, or blue 10 when swapped.
TEST_F(ColorTableTest, BlueToBlackStepsOneLevelPerEntry) {
    const auto table = Table(toolkit::clBlue, toolkit::clBlack);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[static_cast<std::size_t>(i)], Rgb(0, 0, 255 - i)) << "entry " << i;
    const auto swapped = Table(toolkit::clBlue, toolkit::clBlack, true);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(swapped[static_cast<std::size_t>(i)], Rgb(0, 0, i)) << "entry " << i;
}

// The rounded step's error accumulates: entries are not the exact interpolation.
TEST_F(ColorTableTest, RoundedStepAccumulates) {
    struct Case {
        int startRed;
        int index;
        int red;
    };
    // The steps are in ten-thousandths of a level. From red 3, entry 85 is 3 - 85 * 0.0118 =
    // 1.997, cut to 1, where the exact interpolation gives 2. From red 100, entry 127 is 50.19 and
    // entry 128 is 49.80, so the table drops from 50 to 49 there.
    const Case cases[] = {
        {3, 0, 3},   {3, 1, 2},    {3, 85, 1},    {3, 254, 0},   {3, 255, 0},  // step 118, not 117.647
        {100, 127, 50}, {100, 128, 49}, {100, 254, 0}, {100, 255, 0},            // step 3922
    };
    for (const Case& c : cases) {
        const auto table = Table(Rgb(c.startRed, 0, 0), toolkit::clBlack);
        EXPECT_EQ(table[static_cast<std::size_t>(c.index)], Rgb(c.red, 0, 0))
            << "start red " << c.startRed << ", entry " << c.index;
    }
}

TEST_F(ColorTableTest, EndsAreExactAndChannelsStayInRange) {
    // The pairs cover channels that all rise, channels that move in opposite directions at once,
    // equal ends, and differences of only 3 or 4 levels, where rounding the step weighs most.
    const TColor pairs[][2] = {{Rgb(0, 0, 0), Rgb(255, 255, 255)}, {Rgb(255, 1, 254), Rgb(1, 255, 0)},
                               {Rgb(17, 200, 90), Rgb(17, 200, 90)}, {Rgb(4, 0, 251), Rgb(0, 3, 255)}};
    for (const auto& p : pairs) {
        const auto table = Table(p[0], p[1]);
        EXPECT_EQ(table[0], p[0]);
        EXPECT_EQ(table[255], p[1]);
        for (std::size_t i = 1; i < 255; ++i) {
            for (int c = 0; c < 3; ++c) {
                // Takes channel c out of a packed colour; the shift binds tighter than the mask.
                // The result is 0 to 255, so a channel that ran below 0 would come out as a large
                // value and break the upper bound below rather than the lower one.
                const auto v = [&](TColor x) { return static_cast<int>(x >> (8 * c) & 0xFF); };
                const int lo = std::min(v(p[0]), v(p[1]));
                const int hi = std::max(v(p[0]), v(p[1]));
                ASSERT_GE(v(table[i]), lo - 1) << i;  // the truncation may fall one below
                ASSERT_LE(v(table[i]), hi) << i;
                ASSERT_EQ(table[i] >> 24, 0u) << i;
            }
        }
    }
    // Equal ends give a step of 0, so the entries between them must not drift at all, not even by
    // the one level allowed above.
    const auto equal = Table(Rgb(17, 200, 90), Rgb(17, 200, 90));
    for (const auto entry : equal) EXPECT_EQ(entry, Rgb(17, 200, 90));
}

TEST_F(ColorTableTest, SchemeTextsParse) {
    struct Case {
        const char* text;
        TRGBParts parts;
    };
    // Each single blank ends a number, so two leading blanks make two empty parts, which count as
    // 0, and 255 lands in blue. Parts that are absent are 0 too, text after the third number's
    // blank is not looked at, leading zeros stay decimal, and 300 is not clamped here.
    const Case cases[] = {
        {"255 0 0", {255, 0, 0}}, {"12 34", {12, 34, 0}},    {"  255", {0, 0, 255}},
        {"300 0 0", {300, 0, 0}}, {"", {0, 0, 0}},           {"1 2 3 junk", {1, 2, 3}},
        {"7 8 9 ", {7, 8, 9}},    {"0010 020 3", {10, 20, 3}},
        // past 32 bits the number wraps: 4294967553 = 2^32 + 257
        {"4294967553 1 99999999999", {257, 1, 1215752191}},
    };
    for (const Case& c : cases) EXPECT_EQ(gradient::ParseRGBText(c.text), c.parts) << '"' << c.text << '"';
}

TEST_F(ColorTableTest, SchemeTextWithOtherCharactersRaises) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message names the first bad character, not the whole word. A tab does not separate
    // numbers, and "3x" fails where "3 junk" parses, because the third number is read up to its
    // blank.
    const Case cases[] = {
        {"12a 0 0", "'a' is not a valid integer value"},
        {"-1 0 0", "'-' is not a valid integer value"},
        {"1 2 3x", "'x' is not a valid integer value"},
        {"1\t2 3", "'\t' is not a valid integer value"},
    };
    // ADD_FAILURE does not stop the test, so one text that parses by mistake still lets the
    // remaining cases run.
    for (const Case& c : cases) {
        try {
            gradient::ParseRGBText(c.text);
            ADD_FAILURE() << "no exception for \"" << c.text << '"';
        } catch (const gradient::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(ColorTableTest, SystemColoursComeFromTheScheme) {
    Scheme("ButtonFace", "212 208 200");
    Scheme("Highlight", "300 1 2");
    const auto factory = registry.Factory();
    struct Case {
        TColor color;
        TRGBParts parts;
        std::optional<std::string> read;  // the value name looked up, if any
    };
    // A colour's low part is its index in the scheme. Indexes 0 and 25 are answered without any
    // lookup; the others look up one name, and where it has no value the index itself becomes red.
    const Case cases[] = {
        {toolkit::clBtnFace, {212, 208, 200}, "ButtonFace"},
        {toolkit::clWindow, {5, 0, 0}, "Window"},  // no value: the index as red
        {toolkit::clScrollBar, {0, 0, 0}, std::nullopt},
        {toolkit::clSystemColor | 25, {25, 0, 0}, std::nullopt},
        {toolkit::clSystemColor | 24, {24, 0, 0}, "InfoWindow"},
        {toolkit::clSystemColor | 21, {21, 0, 0}, "ButtonDkShadow"},
        {Rgb(1, 2, 3) | 0x7F000000u, {1, 2, 3}, std::nullopt},  // the top byte is ignored
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below sees only the names this colour looked
        // up.
        registry.Reads().clear();
        EXPECT_EQ(gradient::GetColorParts(c.color, factory), c.parts) << std::hex << c.color;
        if (c.read) EXPECT_EQ(registry.Reads(), std::vector<std::string>{*c.read});
        else EXPECT_TRUE(registry.Reads().empty());
    }
    // A part above 255 keeps only its low byte in the table.
    EXPECT_EQ(Table(toolkit::clSystemColor | 13, toolkit::clBlack)[0], Rgb(44, 1, 2));
    EXPECT_EQ(registry.Alive(), 0);
}

TEST_F(ColorTableTest, MissingKeyFallsBackToTheColourValue) {
    Scheme("ButtonFace", "1 1 1");
    // The value was stored before the key went, so 1 1 1 in the result would mean it was still
    // found. Red 15 is the button face's index.
    registry.RemoveKey(kColors);
    EXPECT_EQ(gradient::GetColorParts(toolkit::clBtnFace, registry.Factory()),
              (TRGBParts{15, 0, 0}));
}

TEST_F(ColorTableTest, EndColourIsResolvedFirstAndFailuresLeaveNoWrapperOpen) {
    Scheme("Window", "1 2 3");
    Scheme("ButtonFace", "4 5 6");
    const auto table = Table(toolkit::clBtnFace, toolkit::clWindow);
    // The end colour's name is read first, although the start colour fills entry 0. The order
    // matters when both fail: the end colour's error is the one raised.
    EXPECT_EQ(registry.Reads(), (std::vector<std::string>{"Window", "ButtonFace"}));
    EXPECT_EQ(table[0], Rgb(4, 5, 6));
    EXPECT_EQ(table[255], Rgb(1, 2, 3));

    // Replaces the text with a number, so the failure comes from reading the value, before any
    // parsing.
    registry.SetNumber(kColors, "Window");
    try {
        Table(toolkit::clBlack, toolkit::clWindow);
        ADD_FAILURE() << "no exception";
    } catch (const runtime::ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Window'");
    }
    // A text again, so this time the read succeeds and the parser raises on the 'z'.
    Scheme("Window", "9 9 z");
    EXPECT_THROW(Table(toolkit::clBlack, toolkit::clWindow), gradient::EConvertError);
    // Checked after both failures: the wrappers must be released when an exception leaves the
    // lookup as well as on a normal return.
    EXPECT_EQ(registry.Alive(), 0);
}

// The bands for a height: band 0 and band 1 start at 0, band i at trunc((i - 1) * d).
TEST(BandRects, Height399) {
    const gradient::TBandRects bands(50, 399, gradient::TGradDirection::gdUpDown);
    // Here d is about 1.56: band 3 starts at trunc(2 * 1.56) = 3 and band 5 at trunc(4 * 1.56) =
    // 6. Each band is 399 / 255 + 1 = 2 thick, so neighbours may share a row.
    const int tops[] = {0, 0, 1, 3, 4, 6, 7};
    for (std::size_t i = 0; i < std::size(tops); ++i) {
        EXPECT_EQ(bands[i].top, tops[i]) << i;
        EXPECT_EQ(bands[i].bottom, tops[i] + 2) << i;
        EXPECT_EQ(bands[i].left, 0);
        EXPECT_EQ(bands[i].right, 50);
    }
    EXPECT_EQ(bands[255], (gradient::TBandRect{0, 397, 50, 399}));
}

TEST(BandRects, CoverTheSizeWithoutGaps) {
    // 254, 255 and 256 lie around the point where the thickness changes, and 510 is the next one.
    // Below 255 there are more bands than pixels, so many bands start at the same place.
    for (const int size : {1, 100, 254, 255, 256, 399, 510, 749, 768, 1024, 4000}) {
        for (const auto direction : {gradient::TGradDirection::gdUpDown, gradient::TGradDirection::gdLeftRight}) {
            const bool across = direction == gradient::TGradDirection::gdLeftRight;
            const gradient::TBandRects bands = across ? gradient::TBandRects(size, 7, direction)
                                                      : gradient::TBandRects(7, size, direction);
            // Integer division: 254 gives a thickness of 1, 255 gives 2 and 510 gives 3.
            const int t = size / 255 + 1;
            // The furthest end so far. A band may overlap those before it but must not start past
            // this point, or a strip would stay unpainted.
            int reached = 0;
            for (std::size_t i = 0; i < bands.size(); ++i) {
                const gradient::TBandRect b = bands[i];
                const int start = across ? b.left : b.top;
                const int end = across ? b.right : b.bottom;
                ASSERT_EQ(end - start, t) << size << " band " << i;
                ASSERT_LE(start, reached) << size << " band " << i;  // no gap
                ASSERT_GE(start, i >= 1 ? (across ? bands[i - 1].left : bands[i - 1].top) : 0);
                EXPECT_EQ(across ? b.top : b.left, 0);
                EXPECT_EQ(across ? b.bottom : b.right, 7);
                reached = std::max(reached, end);
            }
            EXPECT_EQ(across ? bands[1].left : bands[1].top, 0);
            // The last band may end past the size, but it has to start inside it, or the end
            // colour would not be seen.
            EXPECT_GE(reached, size);
            EXPECT_LT(across ? bands[255].left : bands[255].top, size);
        }
    }
}

}  // namespace
