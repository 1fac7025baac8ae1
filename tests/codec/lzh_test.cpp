// The LZH method at its edges: the start model, the distance code, matches that reach
// into the start window or repeat themselves, truncated input, the adaptive model's
// invariants and rebuild, the decoder's code table through exchanges and rebuilds, and
// the encoder's cut matches, tie rule and long codes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "codec/lzh.h"
#include "codec/lzh_code_table.h"
#include "codec/lzh_fast_model.h"
#include "codec/lzh_model.h"
#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;
namespace lzh = codec::lzh;

// A reference window for expected output: spaces at 0-4035, writing from 4036.
class ReferenceWindow {
public:
    ReferenceWindow() : ring_(4096, 0x20), r_(4036) {}
    void Literal(std::uint8_t b) { Put(b); }
    void Match(int length, int distance) {
        const int source = (r_ - distance - 1) & 4095;
        for (int k = 0; k < length; ++k) Put(ring_[static_cast<std::size_t>((source + k) & 4095)]);
    }
    const Bytes& Output() const { return out_; }

private:
    void Put(std::uint8_t b) {
        out_.push_back(b);
        ring_[static_cast<std::size_t>(r_)] = b;
        r_ = (r_ + 1) & 4095;
    }
    Bytes ring_;
    int r_;
    Bytes out_;
};

// ---- Decoder ----

TEST(LzhExpand, ACountOfZeroOrLessFetchesAndEmitsNothing) {
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        CodecFixture f;
        RecordingStream in{Bytes(100, 0x55)};
        RecordingStream out;
        std::uint32_t sum = 1;
        f.codec.RunCodec(out, in, 100, count, 2, sum, codec::TCodecDirection::Expand);
        EXPECT_TRUE(in.reads.empty()) << count;
        EXPECT_TRUE(out.writes.empty()) << count;
        EXPECT_EQ(sum, 0u);
    }
}

struct StartCode {
    const char* bits;
    Bytes output;
};

void PrintTo(const StartCode& c, std::ostream* os) { *os << "bits " << c.bits; }

class StartModel : public ::testing::TestWithParam<StartCode> {};

TEST_P(StartModel, DecodesTheFirstSymbol) {
    BitWriter w;
    w.PutBits(GetParam().bits);
    EXPECT_EQ(Unpack(w.Data(), 2, 1), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Codes, StartModel,
                         ::testing::Values(StartCode{"00000000", {116}}, StartCode{"110001100", {0}},
                                           // literal 'a' (0x61) as in the worked example 0xF6 0x80
                                           StartCode{"111101101", {0x61}}),
                         [](const auto& p) { return "bits_" + std::string(p.param.bits); });

TEST(LzhExpand, AnEmptyInputDecodesFromZeroBitsInWholeSymbols) {
    const Bytes longest = Unpack({}, 2, 5000);
    ASSERT_GE(longest.size(), 5000u);
    for (std::int32_t count : {1, 2, 3, 10, 61, 100, 1000}) {
        const Bytes out = Unpack({}, 2, count);
        EXPECT_GE(out.size(), static_cast<std::size_t>(count));
        EXPECT_LT(out.size(), static_cast<std::size_t>(count) + 60);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), longest.begin())) << count;
    }
}

TEST(LzhExpand, AMatchIsCopiedWholeEvenPastTheCount) {
    SymbolWriter w;
    w.Literal('q');
    w.Match(60, 0);
    EXPECT_EQ(Unpack(w.Data(), 2, 2), Bytes(61, 'q'));
}

// Whether the decoder took bits past the end of its input to make its count: each row a
// packed stream, the source size the driver is given (-1: the stream's size; more: a
// stream that ends before the size, as a pipe does), the count and the verdict.
struct PastEndCase {
    const char* what;
    Bytes packed;
    std::int32_t sourceSize;
    std::int32_t count;
    bool pastEnd;
};

using test_support::PrintTo;

class PastEnd : public ::testing::TestWithParam<PastEndCase> {};

TEST_P(PastEnd, IsReportedWhenASymbolTakesBitsBeyondTheInput) {
    const PastEndCase& c = GetParam();
    CodecFixture f;
    runtime::TMemoryStream in{c.packed};
    runtime::TMemoryStream out;
    std::uint32_t sum = 0;
    bool pastEnd = false;
    const std::int32_t size = c.sourceSize < 0 ? static_cast<std::int32_t>(c.packed.size()) : c.sourceSize;
    f.codec.RunCodec(out, in, size, c.count, 2, sum, codec::TCodecDirection::Expand, &pastEnd);
    EXPECT_EQ(pastEnd, c.pastEnd);
    EXPECT_GE(out.Bytes().size(), static_cast<std::size_t>(c.count));
}

Bytes BitsOf(const char* bits) {
    BitWriter w;
    w.PutBits(bits);
    return w.Data();
}

const Bytes kAbc = Pack(FromText("abc"), 2);
const Bytes kPattern = Pattern(30000, 5);  // packs to more than one 8192-byte chunk
const Bytes kPatternPacked = Pack(kPattern, 2);

INSTANTIATE_TEST_SUITE_P(
    Streams, PastEnd,
    ::testing::Values(
        PastEndCase{"an 8-bit symbol in one byte", BitsOf("00000000"), -1, 1, false},
        PastEndCase{"a 9-bit symbol in two bytes", BitsOf("110001100"), -1, 1, false},
        PastEndCase{"a 9-bit symbol cut to one byte", Bytes{0xC6}, -1, 1, true},
        PastEndCase{"a second symbol from the padding and past it", BitsOf("110001100"), -1, 2, true},
        PastEndCase{"an empty input", Bytes{}, -1, 1, true},
        PastEndCase{"abc, its count", kAbc, -1, 3, false},
        PastEndCase{"abc, one byte more", kAbc, -1, 4, true},
        PastEndCase{"abc, a thousand bytes", kAbc, -1, 1000, true},
        PastEndCase{"abc from a stream that ends before the source size", kAbc, 100, 3, false},
        PastEndCase{"abc from a stream that ends before the source size, a thousand bytes", kAbc, 100, 1000, true},
        PastEndCase{"several chunks, their count", kPatternPacked, -1, 30000, false},
        PastEndCase{"several chunks, 200 bytes more", kPatternPacked, -1, 30200, true}),
    test_support::RowName());

struct MatchCase {
    const char* what;
    std::vector<std::pair<int, int>> symbols;  // (literal, -1) or (length, distance)
};

using test_support::PrintTo;

class Matches : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matches, CopyFromTheWindowByteByByte) {
    SymbolWriter w;
    ReferenceWindow ref;
    for (const auto& [a, b] : GetParam().symbols) {
        if (b < 0) {
            w.Literal(static_cast<std::uint8_t>(a));
            ref.Literal(static_cast<std::uint8_t>(a));
        } else {
            w.Match(a, b);
            ref.Match(a, b);
        }
    }
    EXPECT_EQ(Unpack(w.Data(), 2, static_cast<std::int32_t>(ref.Output().size())), ref.Output());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Matches,
    ::testing::Values(MatchCase{"repeat_literal_60", {{'x', -1}, {60, 0}}},
                      MatchCase{"repeat_pair", {{'x', -1}, {'y', -1}, {10, 1}}},
                      MatchCase{"start_content_spaces", {{10, 100}}},
                      MatchCase{"oldest_start_position", {{5, 4035}}},
                      MatchCase{"straddles_start_and_output", {{'a', -1}, {'b', -1}, {6, 3}}},
                      MatchCase{"shortest_and_longest", {{'m', -1}, {3, 0}, {60, 3}}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(LzhExpand, AMatchBeforeTheStartContentYieldsSpaces) {
    SymbolWriter w;
    w.Match(10, 100);
    EXPECT_EQ(Unpack(w.Data(), 2, 10), Bytes(10, 0x20));
}

// ---- Distance code ----

TEST(DistanceCode, TablesFollowTheCanonicalCode) {
    for (int u = 0; u < 64; ++u) {
        const DistanceCode c = UpperCode(u);
        EXPECT_EQ(lzh::DistCodeLen[static_cast<std::size_t>(u)], c.length) << u;
        EXPECT_EQ(lzh::DistCode[static_cast<std::size_t>(u)], c.code << (8 - c.length)) << u;
        const unsigned first = c.code << (8 - c.length);
        for (unsigned v = first; v < first + (1u << (8 - c.length)); ++v) {
            EXPECT_EQ(lzh::DistUpper[v], u) << v;
            EXPECT_EQ(lzh::DistLen[v], c.length) << v;
        }
    }
    for (unsigned v = 0; v < 0x20; ++v) {
        EXPECT_EQ(lzh::DistUpper[v], 0) << v;
        EXPECT_EQ(lzh::DistLen[v], 3) << v;
    }
    EXPECT_EQ(lzh::DistUpper[0xFF], 63);
    EXPECT_EQ(lzh::DistLen[0xFF], 8);
}

struct DistanceBits {
    int distance;
    const char* bits;  // upper code and the six lower bits, as they appear in the stream
};

void PrintTo(const DistanceBits& d, std::ostream* os) { *os << "distance " << d.distance << ", bits " << d.bits; }

class DistanceDecoding : public ::testing::TestWithParam<DistanceBits> {};

TEST_P(DistanceDecoding, ReadsTheUpperCodeAndTheLowerBits) {
    // 4100 literals fill the whole window, so that every distance points at known bytes.
    const Bytes fill = Pattern(4100, 77);
    SymbolWriter w;
    ReferenceWindow ref;
    for (std::uint8_t b : fill) {
        w.Literal(b);
        ref.Literal(b);
    }
    w.Symbol(3 + lzh::kMatchSymbolBase);
    w.RawBits(GetParam().bits);
    ref.Match(3, GetParam().distance);
    w.Literal('!');
    ref.Literal('!');
    EXPECT_EQ(Unpack(w.Data(), 2, static_cast<std::int32_t>(ref.Output().size())), ref.Output());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DistanceDecoding,
    ::testing::Values(DistanceBits{0, "000000000"}, DistanceBits{1, "000000001"}, DistanceBits{63, "000111111"},
                      DistanceBits{64, "0010000000"}, DistanceBits{255, "0100111111"},
                      DistanceBits{256, "01010000000"}, DistanceBits{767, "10001111111"},
                      DistanceBits{768, "100100000000"}, DistanceBits{1535, "101111111111"},
                      DistanceBits{1536, "1100000000000"}, DistanceBits{3071, "1110111111111"},
                      DistanceBits{3072, "11110000000000"}, DistanceBits{4069, "11111111100101"},
                      DistanceBits{4095, "11111111111111"}),
    [](const auto& p) { return "D" + std::to_string(p.param.distance); });

// ---- The adaptive model ----

// Checks the invariants that both directions rely on.
void ExpectSoundModel(const lzh::TLzhModel& m) {
    for (int p = 0; p < lzh::kRoot; ++p) ASSERT_LE(m.HuffWeight[static_cast<std::size_t>(p)], m.HuffWeight[static_cast<std::size_t>(p) + 1]) << p;
    ASSERT_EQ(m.HuffWeight[lzh::kNodeCount], 0xFFFF);
    int leaves = 0;
    for (int p = 0; p <= lzh::kRoot; ++p) {
        const int c = m.HuffChild[static_cast<std::size_t>(p)];
        if (c >= lzh::kLeafBase) {
            ++leaves;
            ASSERT_EQ(m.HuffParent[static_cast<std::size_t>(c)], p);
            ASSERT_GE(m.HuffWeight[static_cast<std::size_t>(p)], 1);
        } else {
            ASSERT_EQ(c % 2, 0) << p;
            ASSERT_LT(c, p) << p;
            ASSERT_EQ(m.HuffParent[static_cast<std::size_t>(c)], p);
            ASSERT_EQ(m.HuffParent[static_cast<std::size_t>(c) + 1], p);
            ASSERT_EQ(m.HuffWeight[static_cast<std::size_t>(p)],
                      m.HuffWeight[static_cast<std::size_t>(c)] + m.HuffWeight[static_cast<std::size_t>(c) + 1])
                << p;
        }
    }
    ASSERT_EQ(leaves, lzh::kSymbolCount);
}

int CodeLength(const lzh::TLzhModel& m, int symbol) {
    int n = 0;
    for (int k = m.HuffParent[static_cast<std::size_t>(lzh::kLeafBase + symbol)]; k != lzh::kRoot;
         k = m.HuffParent[static_cast<std::size_t>(k)])
        ++n;
    return n;
}

TEST(LzhModel, TheStartModelHas9BitCodesBelow116And8BitCodesFrom116) {
    lzh::TLzhModel m;
    m.ResetModel();
    ExpectSoundModel(m);
    EXPECT_EQ(m.HuffWeight[lzh::kRoot], 314);
    for (int s = 0; s < 314; ++s) EXPECT_EQ(CodeLength(m, s), s < 116 ? 9 : 8) << s;
}

TEST(LzhModel, StaysSoundThroughUpdatesAndRebuilds) {
    lzh::TLzhModel m;
    m.ResetModel();
    std::uint32_t x = 1;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        // A skewed choice: small symbols far more often than large ones.
        const int s = static_cast<int>(((x >> 16) % 314) * ((x >> 8) % 314) / 314);
        m.UpdateModel(s);
        if (i % 9973 == 0 || m.HuffWeight[lzh::kRoot] < 0x4100) {
            ASSERT_NO_FATAL_FAILURE(ExpectSoundModel(m)) << i;
        }
    }
    ExpectSoundModel(m);
}

TEST(LzhModel, TheFirstRebuildComesWithThe32455thUpdate) {
    lzh::TLzhModel m;
    m.ResetModel();
    for (int i = 0; i < 32454; ++i) m.UpdateModel(i % 7 == 0 ? 3 : 200);
    EXPECT_EQ(m.HuffWeight[lzh::kRoot], 0x8000);
    m.UpdateModel(200);
    // Leaf weights were halved, rounded up: 4638 -> 2319, 27818 -> 13909 (+1 for this update), 1 -> 1.
    const auto weight = [&](int s) { return m.HuffWeight[static_cast<std::size_t>(m.HuffParent[static_cast<std::size_t>(lzh::kLeafBase + s)])]; };
    EXPECT_EQ(weight(3), 2319);
    EXPECT_EQ(weight(200), 13910);
    EXPECT_EQ(weight(0), 1);
    EXPECT_EQ(weight(313), 1);
    EXPECT_EQ(m.HuffWeight[lzh::kRoot], 2319 + 13910 + 312);
    ExpectSoundModel(m);
}

TEST(LzhModel, AGrowingNodeLandsOnTheLastNodeOfItsOldWeight) {
    lzh::TLzhModel m;
    m.ResetModel();
    // Symbol 0's leaf is at position 0; all of 0-313 weigh 1, so it moves to position 313.
    m.UpdateModel(0);
    EXPECT_EQ(m.HuffParent[lzh::kLeafBase + 0], 313);
    EXPECT_EQ(m.HuffWeight[313], 2);
    EXPECT_EQ(m.HuffParent[lzh::kLeafBase + 313], 0);  // symbol 313 took its place
    ExpectSoundModel(m);
}

// ---- The decoder's code table ----

// The table as a walk over the tree finds it: every position's heap index (0 below
// the table's depth), every entry, and the position of every index in use.
void ExpectTableFollowsTree(const lzh::TCodeTable& table, const lzh::TLzhModel& m) {
    constexpr unsigned kBits = lzh::TCodeTable::kTableBits;
    std::vector<unsigned> heap(lzh::kNodeCount, 0);
    std::vector<unsigned> stack{static_cast<unsigned>(lzh::kRoot)};
    heap[lzh::kRoot] = 1;
    while (!stack.empty()) {
        const unsigned p = stack.back();
        stack.pop_back();
        const auto c = static_cast<unsigned>(m.HuffChild[p]);
        if (c >= static_cast<unsigned>(lzh::kLeafBase) || heap[p] >= (1u << kBits)) continue;
        heap[c] = 2 * heap[p];
        heap[c + 1] = 2 * heap[p] + 1;
        stack.push_back(c);
        stack.push_back(c + 1);
    }
    for (unsigned p = 0; p < static_cast<unsigned>(lzh::kNodeCount); ++p) {
        ASSERT_EQ(table.Heap(p), heap[p]) << "position " << p;
        if (heap[p] != 0) {
            ASSERT_EQ(table.Position(heap[p]), p) << "index " << heap[p];
        }
    }
    for (unsigned e = 0; e < lzh::TCodeTable::kEntryCount; ++e) {
        unsigned p = lzh::kRoot;
        unsigned depth = 0;
        while (depth < kBits && m.HuffChild[p] < lzh::kLeafBase) {
            p = static_cast<unsigned>(m.HuffChild[p]) + ((e >> (kBits - 1 - depth)) & 1u);
            ++depth;
        }
        ASSERT_EQ(table.Entry(e), p | (depth << lzh::TCodeTable::kPositionBits)) << "entry " << e;
    }
}

struct SymbolStream {
    const char* name;
    int (*symbol)(std::uint32_t random, int i);
};

void PrintTo(const SymbolStream& s, std::ostream* os) { *os << s.name; }

class CodeTable : public ::testing::TestWithParam<SymbolStream> {};

// The model updated as the decoder does, through more than one rebuild, with the table
// patched at every exchange; checked after every update early on and around the first
// rebuild, and every 61st update otherwise.
TEST_P(CodeTable, FollowsTheTreeThroughExchangesAndRebuilds) {
    lzh::TFastModel fast;
    lzh::TCodeTable table;
    fast.ResetModel();
    table.Fill(fast.model);
    ASSERT_NO_FATAL_FAILURE(ExpectTableFollowsTree(table, fast.model));
    const auto hook = [&](unsigned c, unsigned l) { table.Exchanged(fast.model.HuffChild.data(), c, l); };
    std::uint32_t x = 7;
    int rebuilds = 0;
    for (int i = 0; i < 70000; ++i) {
        x = x * 1103515245u + 12345u;
        const bool rebuild = fast.RebuildDue();
        if (rebuild) {
            fast.model.RebuildModel();
            table.Fill(fast.model);
            ++rebuilds;
        }
        fast.UpdateFrom(fast.LeafPosition(GetParam().symbol(x, i)), hook);
        if (i < 3000 || rebuild || (i > 32000 && i < 33500) || i % 61 == 0) {
            ASSERT_NO_FATAL_FAILURE(ExpectTableFollowsTree(table, fast.model)) << "after update " << i;
        }
    }
    EXPECT_GE(rebuilds, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CodeTable,
    ::testing::Values(
        // Small symbols far more often than large ones: deep codes, exchanges at all depths.
        SymbolStream{"Skewed", [](std::uint32_t r, int) { return static_cast<int>(((r >> 16) % 314) * ((r >> 8) % 314) / 314); }},
        // Every symbol alike: long runs of equal weights, partners far from the node.
        SymbolStream{"Uniform", [](std::uint32_t r, int) { return static_cast<int>((r >> 12) % 314); }},
        // A few symbols that take turns dominating: whole subtrees near the root change places.
        SymbolStream{"Shifting",
                     [](std::uint32_t r, int i) { return (r >> 20) % 4 == 0 ? static_cast<int>((r >> 8) % 314) : (i / 500) % 9 * 31; }}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Encoders ----
// The rules below hold for both the default encoder and the standard one (exact).

constexpr bool kEitherEncoder[] = {false, true};

std::string EncoderName(bool exact) { return exact ? "exact encoder" : "default encoder"; }

std::vector<int> SymbolsOf(const Bytes& plain, bool exact) {
    std::vector<int> out;
    for (const auto& s : ReadSymbols(Pack(plain, 2, exact), static_cast<std::int64_t>(plain.size()))) out.push_back(s.symbol);
    return out;
}

struct CutCase {
    std::size_t zeros;
    std::vector<int> symbols;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.zeros << " zeros"; }

class CutMatches : public ::testing::TestWithParam<CutCase> {};

// A run of zeros matches the window after the input in full; the match is cut to the
// bytes left, and a cut to 2 or fewer is sent as a literal.
TEST_P(CutMatches, AreCutToTheRemainingInput) {
    const Bytes plain(GetParam().zeros, 0);
    for (bool exact : kEitherEncoder) {
        EXPECT_EQ(SymbolsOf(plain, exact), GetParam().symbols) << EncoderName(exact);
        EXPECT_EQ(Unpack(Pack(plain, 2, exact), 2, static_cast<std::int32_t>(plain.size())), plain)  // exactly, no more
            << EncoderName(exact);
    }
}

INSTANTIATE_TEST_SUITE_P(Zeros, CutMatches,
                         ::testing::Values(CutCase{2, {0, 0}}, CutCase{3, {0, 0, 0}}, CutCase{4, {0, 256}},
                                           CutCase{5, {0, 257}}, CutCase{61, {0, 313}}, CutCase{62, {0, 313, 0}},
                                           CutCase{63, {0, 313, 0, 0}}, CutCase{64, {0, 313, 256}},
                                           CutCase{65, {0, 313, 257}}),
                         [](const auto& p) { return std::to_string(p.param.zeros) + "_zeros"; });

TEST(LzhCompress, AmongEquallyLongMatchesTheNearestIsSent) {
    const Bytes plain = FromText("abcXabcYabcZabc~");
    for (bool exact : kEitherEncoder) {
        const auto symbols = ReadSymbols(Pack(plain, 2, exact), static_cast<std::int64_t>(plain.size()));
        std::vector<std::pair<int, int>> got;
        for (const auto& s : symbols) got.emplace_back(s.symbol, s.distance);
        const std::vector<std::pair<int, int>> expected = {{'a', -1}, {'b', -1}, {'c', -1}, {'X', -1}, {256, 3},
                                                           {'Y', -1}, {256, 3},  {'Z', -1}, {256, 3},  {'~', -1}};
        EXPECT_EQ(got, expected) << EncoderName(exact);
    }
}

// An input whose greedy parse (the standard encoder's) is known symbol by symbol: a 120-byte block of distinct
// bytes, then copies of pieces of it whose lengths 53-60 come in Fibonacci proportions,
// which makes the code tree as deep as the model allows. A symbol never used before
// then has a code longer than 16 bits.
struct DeepInput {
    Bytes data;
    std::vector<int> symbols;
};

DeepInput MakeDeepInput() {
    constexpr int kBlock = 120;
    constexpr int kScale = 460;
    const int fibonacci[] = {21, 13, 8, 5, 3, 2, 1, 1};  // for lengths 60, 59, ..., 53
    std::uint32_t x = 11;
    const auto random = [&](std::uint32_t n) {
        x = x * 1103515245u + 12345u;
        return ((x >> 16) & 0x7FFFu) % n;
    };
    DeepInput in;
    Bytes block;
    for (int i = 0; i < kBlock; ++i) block.push_back(static_cast<std::uint8_t>(0x21 + i));
    in.data = block;
    for (std::uint8_t b : block) in.symbols.push_back(b);
    std::vector<int> lengths;
    for (int l = 0; l < 8; ++l)
        for (int i = 0; i < fibonacci[l] * kScale; ++i) lengths.push_back(60 - l);
    for (std::size_t i = lengths.size(); i > 1; --i) std::swap(lengths[i - 1], lengths[random(static_cast<std::uint32_t>(i))]);

    // A piece that ends where an earlier piece in the window ended and is followed by
    // the same start would match longer than planned; such choices are avoided.
    std::map<std::pair<int, int>, std::size_t> seams;
    const auto recent = [&](int end, int next) {
        const auto it = seams.find({end, next});
        return it != seams.end() && in.data.size() - it->second < 4100;
    };
    std::size_t sinceBlock = 0;
    int previousEnd = -1;
    for (int length : lengths) {
        // Copy the whole block again now and then so that it stays in the window.
        if (sinceBlock + 60 > 3500 && (previousEnd < 0 || !recent(previousEnd, 0))) {
            if (previousEnd >= 0) seams[{previousEnd, 0}] = in.data.size();
            in.data.insert(in.data.end(), block.begin(), block.end());
            in.symbols.insert(in.symbols.end(), kBlock / 60, 313);
            sinceBlock = 0;
            previousEnd = -1;
        }
        int start;
        do start = static_cast<int>(random(static_cast<std::uint32_t>(kBlock - length)));
        while (previousEnd >= 0 && (start == previousEnd || recent(previousEnd, start)));
        if (previousEnd >= 0) seams[{previousEnd, start}] = in.data.size();
        in.data.insert(in.data.end(), block.begin() + start, block.begin() + start + length);
        in.symbols.push_back(length + lzh::kMatchSymbolBase);
        sinceBlock += static_cast<std::size_t>(length);
        previousEnd = start + length;
    }
    // Bytes never seen before: their codes are the deepest of the tree.
    for (int b = 0xE0; b < 0xF0; ++b) {
        in.data.push_back(static_cast<std::uint8_t>(b));
        in.symbols.push_back(b);
    }
    return in;
}

TEST(LzhCompress, ACodeLongerThan16BitsIsWrittenInTwoPieces) {
    const DeepInput in = MakeDeepInput();
    const Bytes packed = Pack(in.data, 2, true);
    const auto symbols = ReadSymbols(packed, static_cast<std::int64_t>(in.data.size()));
    ASSERT_EQ(symbols.size(), in.symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) ASSERT_EQ(symbols[i].symbol, in.symbols[i]) << i;
    int longCodes = 0;
    for (const auto& s : symbols) longCodes += s.codeLength > 16 ? 1 : 0;
    EXPECT_GE(longCodes, 4);

    // The same symbols written bit by bit give the same bytes.
    SymbolWriter w;
    for (const auto& s : symbols) {
        if (s.symbol < 256) {
            w.Literal(static_cast<std::uint8_t>(s.symbol));
        } else {
            w.Match(s.symbol - lzh::kMatchSymbolBase, s.distance);
        }
    }
    EXPECT_TRUE(w.Data() == packed);
    EXPECT_TRUE(Unpack(packed, 2, static_cast<std::int32_t>(in.data.size())) == in.data);
}

TEST(LzhCompress, AStopRequestEndsTheInputWithAValidStream) {
    for (bool exact : kEitherEncoder) {
    const Bytes plain = Pattern(30000, 12, 16);
    CodecFixture f;
    f.codec.ExactPacking = exact;
    struct StopAfter30 {
        void Progress(std::int32_t& p) {
            if (p > 30) p = -1;
        }
    } handler;
    f.codec.OnShowProgress = runtime::Bind<&StopAfter30::Progress>(&handler);
    runtime::TMemoryStream in{plain};
    runtime::TMemoryStream out;
    std::uint32_t sum = 0;
    f.codec.RunCodec(out, in, static_cast<std::int32_t>(plain.size()), 0, 2, sum, codec::TCodecDirection::Compress);
    const Bytes first(plain.begin(), plain.begin() + 8192);
    EXPECT_EQ(Unpack(out.Bytes(), 2, 8192), first) << EncoderName(exact);
    }
}

}  // namespace
