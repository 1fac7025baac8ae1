// The worked examples of the two methods, byte for byte, in both directions. The LZH
// examples are the format's standard encoder's bytes (ExactPacking); the default
// encoder's stream of each unpacks to the same plain bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

struct Fixture : CodecFixture {
    // Runs one direction on fresh streams and returns what was written, dropping the sum.
    // Expansion needs the plain size in destSize; compression is called with 0.
    Bytes Run(const Bytes& in, std::uint8_t method, codec::TCodecDirection direction, std::int32_t destSize = 0) {
        runtime::TMemoryStream source{in};
        runtime::TMemoryStream dest;
        std::uint32_t sum = 0;
        codec.RunCodec(dest, source, static_cast<std::int32_t>(in.size()), destSize, method, sum, direction);
        return dest.Bytes();
    }
};

struct Example {
    const char* what;
    std::uint8_t method;
    Bytes plain;
    Bytes packed;
};

// Names the row in test output instead of dumping its bytes.
using test_support::PrintTo;

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

class MethodExamples : public ::testing::TestWithParam<Example> {};

// The stored bytes are compared only with ExactPacking on. The default encoder may choose other
// bytes, so its output is checked by unpacking it.
TEST_P(MethodExamples, PacksAndUnpacksExactly) {
    const Example& e = GetParam();
    Fixture f;
    const auto size = static_cast<std::int32_t>(e.plain.size());
    f.codec.ExactPacking = true;
    EXPECT_EQ(f.Run(e.plain, e.method, codec::TCodecDirection::Compress), e.packed);
    EXPECT_EQ(f.Run(e.packed, e.method, codec::TCodecDirection::Expand, size), e.plain);
    f.codec.ExactPacking = false;
    const Bytes packed = f.Run(e.plain, e.method, codec::TCodecDirection::Compress);
    EXPECT_EQ(f.Run(packed, e.method, codec::TCodecDirection::Expand, size), e.plain) << "the default encoder";
}

// In the RLE rows 0x94 n after a byte gives the length of the whole run, that byte included: four
// 0x61 become 61 94 04. Pairs stay as they are, since the code would be longer. A count is at most
// 255, so 300 splits into 255 and 45 (0x2D), and 257 into 255 and a plain pair. A 0x94 in the data
// is written as 94 00, and repeated ones are escaped one by one and not counted as a run.
INSTANTIATE_TEST_SUITE_P(
    Worked, MethodExamples,
    ::testing::Values(
        Example{"rle empty", 1, {}, {}},
        Example{"rle four a then b", 1, {0x61, 0x61, 0x61, 0x61, 0x62}, {0x61, 0x94, 0x04, 0x62}},
        Example{"rle two equal bytes stay", 1, {0x61, 0x61, 0x62}, {0x61, 0x61, 0x62}},
        Example{"rle escape byte", 1, {0x61, 0x94, 0x62}, {0x61, 0x94, 0x00, 0x62}},
        Example{"rle 300 x", 1, Repeat(0x78, 300), {0x78, 0x94, 0xFF, 0x78, 0x94, 0x2D}},
        Example{"rle four zeros", 1, {0, 0, 0, 0}, {0x00, 0x94, 0x04}},
        Example{"rle three A", 1, {0x41, 0x41, 0x41}, {0x41, 0x94, 0x03}},
        Example{"rle 255 equal", 1, Repeat(7, 255), {7, 0x94, 0xFF}},
        Example{"rle 256 equal", 1, Repeat(7, 256), {7, 0x94, 0xFF, 7}},
        Example{"rle 257 equal", 1, Repeat(7, 257), {7, 0x94, 0xFF, 7, 7}},
        Example{"rle three escapes", 1, {0x94, 0x94, 0x94}, {0x94, 0, 0x94, 0, 0x94, 0}},
        Example{"rle two leading zeros", 1, {0, 0}, {0, 0}},
        Example{"lzh empty", 2, {}, {}},
        Example{"lzh a", 2, {0x61}, {0xF6, 0x80}},
        Example{"lzh abc", 2, {0x61, 0x62, 0x63}, {0xF6, 0xFB, 0xBD, 0xE0}},
        Example{"lzh aaaa", 2, {0x61, 0x61, 0x61, 0x61}, {0xF6, 0xC6, 0x00, 0x00}},
        Example{"lzh sixty spaces", 2, Repeat(0x20, 60), {0xC5, 0x1D, 0x80}}),
    test_support::RowName());

}  // namespace
