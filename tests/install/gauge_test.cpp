// The progress bar's arithmetic: the share of the archive's packed bytes read so far.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/install_logic.h"

namespace {

using app::TGaugeShare;

// One step of a run: an entry begins, the codec reports a percentage of the current
// entry, or the entry ends; and the bar's value afterwards.
struct Step {
    enum Kind { Begin, Report, End } kind;
    std::int32_t argument;
    int expected;
};

struct Case {
    const char* name;
    std::vector<std::int32_t> packedSizes;
    std::vector<Step> steps;
};

const Step B(std::int32_t index, int expected) { return {Step::Begin, index, expected}; }
const Step R(std::int32_t percentage, int expected) { return {Step::Report, percentage, expected}; }
const Step E(int expected) { return {Step::End, 0, expected}; }

TEST(GaugeShare, FollowsThePackedBytesOfTheWholeArchive) {
    const Case cases[] = {
        // One large entry read in many 8192-byte chunks: the bar follows the entry's
        // own percentage instead of adding it up again on every chunk.
        {"one large entry", {100000},
         {B(0, 0), R(8, 8), R(16, 16), R(24, 24), R(49, 49), R(90, 90), R(100, 99), E(100)}},
        // Five entries, each read in one piece: 20 for each.
        {"five entries in one piece each", {10, 10, 10, 10, 10},
         {B(0, 0), R(100, 20), E(20), B(1, 20), R(100, 40), E(40), B(2, 40), R(100, 60), E(60), B(3, 60),
          R(100, 80), E(80), B(4, 80), R(100, 99), E(100)}},
        // Entries weigh by their packed bytes, not by their number.
        {"a small and a large entry", {1000, 3000},
         {B(0, 0), R(50, 12), R(100, 25), E(25), B(1, 25), R(50, 62), R(100, 99), E(100)}},
        // Many small entries: the value only grows, and ends at 100.
        {"many small entries", std::vector<std::int32_t>(300, 7),
         {B(0, 0), R(100, 0), E(0), B(1, 0), E(0), B(2, 0), E(1)}},
        // Nothing packed at all (empty files): each entry is one step.
        {"empty entries", {0, 0, 0, 0}, {B(0, 0), E(25), B(1, 25), E(50), B(2, 50), E(75), B(3, 75), E(100)}},
        // An empty entry among others counts nothing, but the bar is full only at the end.
        {"an empty entry last", {100, 0}, {B(0, 0), R(100, 99), E(99), B(1, 99), E(100)}},
        // Kept entries and entries the codec skips report nothing and count as done.
        {"entries without reports", {300, 100}, {B(0, 0), E(75), B(1, 75), E(100)}},
        // A negative size (a damaged catalogue) weighs nothing.
        {"a negative size", {-5, 100}, {B(0, 0), E(0), B(1, 0), R(50, 50), E(100)}},
        // The codec's percentage never leaves 0..100; should it, the bar does not either,
        // and it never goes back.
        {"out of range and backwards", {100, 100},
         {B(0, 0), R(150, 50), R(-3, 50), R(40, 50), E(50), B(1, 50), R(20, 60), R(10, 60), E(100)}},
        // A report before any entry began changes nothing.
        {"report outside an entry", {100}, {R(50, 0), B(0, 0), R(50, 50), E(100)}},
        // The largest sizes an archive can declare do not overflow the arithmetic.
        {"largest sizes", {INT32_MAX, INT32_MAX, INT32_MAX},
         {B(0, 0), R(100, 33), E(33), B(1, 33), R(50, 49), E(66), B(2, 66), R(100, 99), E(100)}},
    };
    for (const Case& c : cases) {
        TGaugeShare gauge(c.packedSizes);
        int index = 0;
        for (const Step& step : c.steps) {
            int value = 0;
            switch (step.kind) {
            case Step::Begin:
                gauge.BeginEntry(static_cast<std::size_t>(step.argument));
                value = gauge.Value();
                break;
            case Step::Report: value = gauge.EntryProgress(step.argument); break;
            case Step::End: value = gauge.EndEntry(); break;
            }
            EXPECT_EQ(value, step.expected) << c.name << ", step " << index;
            EXPECT_EQ(gauge.Value(), value) << c.name << ", step " << index;
            ++index;
        }
    }
}

TEST(GaugeShare, ManySmallEntriesEndAtExactlyOneHundred) {
    const std::vector<std::int32_t> sizes(1000, 3);
    TGaugeShare gauge(sizes);
    int last = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        gauge.BeginEntry(i);
        const int during = gauge.EntryProgress(100);
        const int after = gauge.EndEntry();
        EXPECT_GE(during, last);
        EXPECT_GE(after, during);
        if (i + 1 < sizes.size()) {
            EXPECT_LT(after, 100) << i;
        }
        last = after;
    }
    EXPECT_EQ(last, 100);
}

TEST(GaugeShare, NoEntriesStayAtZero) {
    TGaugeShare gauge({});
    EXPECT_EQ(gauge.EntryProgress(100), 0);
    EXPECT_EQ(gauge.EndEntry(), 0);
}

}  // namespace
