// Round trips of large mixed inputs through both methods: long enough for several
// rebuilds of the LZH model, with runs, text, noise and the escape byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// Builds the input from randomly chosen blocks until it is long enough; the seed picks the
// sequence.
Bytes MixedInput(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    const std::string words[] = {"setup ", "archive ", "Quillon ", "window ", "\r\n", "KIRV\x1a", "    "};
    // A block may be empty, as both run lengths can come out as 0; the loop then simply draws
    // again.
    while (out.size() < size) {
        switch (rng() % 4) {
        // Runs reach 299 bytes, beyond the 255 that one RLE count can hold, so the splitting of
        // long runs is exercised too.
        case 0: out.insert(out.end(), rng() % 300, static_cast<std::uint8_t>(rng())); break;
        case 1:
            for (int i = 0; i < 50; ++i) {
                // The 7 must equal the number of words, or the index leaves the array or misses a
                // word.
                const std::string& w = words[rng() % 7];
                out.insert(out.end(), w.begin(), w.end());
            }
            break;
        case 2:
            for (int i = 0; i < 200; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
            break;
        default: out.insert(out.end(), rng() % 40, std::uint8_t{0x94}); break;
        }
    }
    // The last block usually overshoots, so the result is cut to the exact size.
    out.resize(size);
    return out;
}

struct RoundTrip {
    const char* what;
    std::uint8_t method;
    std::size_t size;
};

using test_support::PrintTo;

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, ExpandGivesBackTheInput) {
    const RoundTrip& t = GetParam();
    CodecFixture f;
    codec::TArchiveCodec& codec = f.codec;
    const Bytes input = MixedInput(t.size, static_cast<unsigned>(t.size));

    runtime::TMemoryStream plain{input};
    runtime::TMemoryStream packed;
    std::uint32_t inSum = 0;
    codec.RunCodec(packed, plain, static_cast<std::int32_t>(input.size()), 0, t.method, inSum,
                   codec::TCodecDirection::Compress);

    packed.SetPosition(0);
    runtime::TMemoryStream restored;
    std::uint32_t outSum = 0;
    codec.RunCodec(restored, packed, packed.Size(), static_cast<std::int32_t>(input.size()), t.method, outSum,
                   codec::TCodecDirection::Expand);
    EXPECT_EQ(inSum, outSum);
    ASSERT_EQ(restored.Bytes().size(), input.size());
    EXPECT_TRUE(restored.Bytes() == input);
    // The decoder fetches every packed byte, so the stream stands at the end of the data.
    EXPECT_EQ(packed.Position(), packed.Size());
}

INSTANTIATE_TEST_SUITE_P(Mixed, RoundTrips,
                         ::testing::Values(RoundTrip{"rle_small", 1, 1000}, RoundTrip{"rle_large", 1, 3'000'000},
                                           RoundTrip{"lzh_small", 2, 1000},
                                           RoundTrip{"lzh_one_rebuild", 2, 100'000},
                                           RoundTrip{"lzh_many_rebuilds", 2, 3'000'000}),
                         [](const ::testing::TestParamInfo<RoundTrip>& p) { return std::string(p.param.what); });

}  // namespace
