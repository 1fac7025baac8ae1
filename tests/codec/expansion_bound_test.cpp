// The most bytes a method's packed data can yield (LzhMaxExpandedSize,
// RleMaxExpandedSize), which kirv holds an entry's ExpandedSize to: no packer's output
// ever expands beyond it, and the densest streams come close to it or reach it.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/lzh.h"
#include "codec/rle.h"
#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

std::int64_t MaxExpanded(std::uint8_t method, std::size_t packed) {
    const auto size = static_cast<std::int32_t>(packed);
    return method == codec::kMethodLzh ? codec::LzhMaxExpandedSize(size) : codec::RleMaxExpandedSize(size);
}

struct PackedRow {
    const char* what;
    std::uint8_t method;
    Bytes plain;
};

using test_support::PrintTo;

class WhatPackersWrite : public ::testing::TestWithParam<PackedRow> {};

// Both LZH packers, the standard one and the one that chooses its matches by cost.
TEST_P(WhatPackersWrite, NeverExpandsBeyondTheBound) {
    const PackedRow& row = GetParam();
    for (const bool best : {false, true}) {
        if (best && row.method != codec::kMethodLzh) continue;
        CodecFixture f;
        f.codec.BestPacking = best;
        runtime::TMemoryStream in{row.plain};
        runtime::TMemoryStream out;
        std::uint32_t sum = 0;
        f.codec.RunCodec(out, in, static_cast<std::int32_t>(row.plain.size()), 0, row.method, sum,
                         codec::TCodecDirection::Compress);
        const std::size_t packed = out.Bytes().size();
        EXPECT_LE(static_cast<std::int64_t>(row.plain.size()), MaxExpanded(row.method, packed))
            << (best ? "best packing: " : "") << row.plain.size() << " bytes packed to " << packed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WhatPackersWrite,
    ::testing::Values(
        // The densest inputs: long runs of one byte, matches of 60 at the nearest distance.
        PackedRow{"LZH, 1 MiB of one byte", codec::kMethodLzh, Bytes(1 << 20, 0)},
        PackedRow{"LZH, 64 KiB of spaces (the window's start content)", codec::kMethodLzh, Bytes(1 << 16, ' ')},
        PackedRow{"LZH, a short run", codec::kMethodLzh, Bytes(61, 'x')},
        PackedRow{"LZH, one byte", codec::kMethodLzh, Bytes{'a'}},
        PackedRow{"LZH, a repeated pattern", codec::kMethodLzh, Pattern(1 << 18, 3, 4)},
        PackedRow{"RLE, 1 MiB of one byte", codec::kMethodRle, Bytes(1 << 20, 'x')},
        PackedRow{"RLE, runs of escapes", codec::kMethodRle, Bytes(1000, codec::RleEscape)},
        PackedRow{"RLE, one byte", codec::kMethodRle, Bytes{'a'}}),
    test_support::RowName());

TEST(MaxExpandedSize, GivesNothingForNoPackedData) {
    for (const std::int32_t size : {0, -1, -2147483647 - 1}) {
        EXPECT_EQ(codec::LzhMaxExpandedSize(size), 0) << size;
        EXPECT_EQ(codec::RleMaxExpandedSize(size), 0) << size;
    }
}

// The LZH bound rests on the shortest distance code (3 bits of upper part, 6 lower).
TEST(MaxExpandedSize, LzhCountsTheShortestDistanceCode) {
    const auto shortest = *std::min_element(codec::lzh::DistCodeLen.begin(), codec::lzh::DistCodeLen.end());
    EXPECT_EQ(shortest, 3);
    // 1 MiB of one byte packs to matches of 60 at distance 1, most with a one-bit symbol:
    // within one percent of the bound, which could then not be made much lower.
    const Bytes packed = Pack(Bytes(1 << 20, 0), codec::kMethodLzh);
    EXPECT_GT(static_cast<double>(1 << 20), 0.99 * static_cast<double>(MaxExpanded(codec::kMethodLzh, packed.size())));
}

// Run codes of 254 copies reach the RLE bound exactly, with an odd last escape too.
TEST(MaxExpandedSize, RleRunCodesReachTheBound) {
    for (const int pairs : {1, 2, 100}) {
        Bytes packed;
        for (int i = 0; i < pairs; ++i) packed.insert(packed.end(), {codec::RleEscape, 0xFF});
        for (const bool loneEscape : {false, true}) {
            Bytes p = packed;
            if (loneEscape) p.push_back(codec::RleEscape);
            EXPECT_EQ(static_cast<std::int64_t>(Unpack(p, codec::kMethodRle, 0).size()), MaxExpanded(codec::kMethodRle, p.size()))
                << pairs << " run codes" << (loneEscape ? " and a lone escape" : "");
        }
    }
}

}  // namespace
