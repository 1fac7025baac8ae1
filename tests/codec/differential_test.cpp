// The fast coders against the reference coders (differential.h): the same packed
// bytes, the same expanded bytes, the same stream reads and writes, on the benchmark
// corpus, on inputs of many shapes and sizes, on damaged packed streams, and with
// surroundings that stop, fail or deliver little.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "codec_test_support.h"
#include "differential.h"

namespace {

using codec_differential::Compare;
using codec_differential::ReferencePack;
using codec_differential::TCoder;
using codec_differential::TRunOptions;
using codec_test::Bytes;
using codec_test::CodecFixture;
using codec_test::Pattern;

constexpr TCoder kEncoders[] = {TCoder::RleCompress, TCoder::LzhCompress};

TCoder DecoderOf(TCoder encoder) { return encoder == TCoder::RleCompress ? TCoder::RleExpand : TCoder::LzhExpand; }

// Packs `plain` with the reference encoder, then holds both encoders against each
// other on `plain` and both decoders on the packed stream.
void ExpectSameBothWays(TCoder encoder, const Bytes& plain, const std::string& what) {
    EXPECT_EQ(Compare(encoder, plain), "") << what;
    TRunOptions options;
    options.count = static_cast<std::int32_t>(plain.size());
    EXPECT_EQ(Compare(DecoderOf(encoder), ReferencePack(encoder, plain), options), "") << what;
}

// Data with the features of a program file: runs of zeros, tables of little-endian
// words, short repeated code sequences, strings and noise.
Bytes ProgramLike(std::size_t size, std::uint32_t seed) {
    Bytes out;
    std::uint32_t x = seed;
    const auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    while (out.size() < size) {
        const std::uint32_t kind = next() % 5;
        const std::size_t length = 16 + next() % 600;
        for (std::size_t i = 0; i < length; ++i) {
            switch (kind) {
            case 0: out.push_back(0); break;
            case 1: out.push_back(static_cast<std::uint8_t>(i % 4 == 0 ? next() : (i % 4 == 1 ? 0x10 : 0))); break;
            case 2: out.push_back(static_cast<std::uint8_t>("\x55\x8b\xec\x83\xec\x08\x53\x56"[i % 8])); break;
            case 3: out.push_back(static_cast<std::uint8_t>("kernel32.dll GetProcAddress "[i % 28])); break;
            default: out.push_back(static_cast<std::uint8_t>(next())); break;
            }
        }
    }
    out.resize(size);
    return out;
}

// The benchmark corpus (bench/make-corpus) when it has been built; whole files in
// optimised builds, their first 256 KiB in debug builds.
Bytes CorpusFile(const std::string& name) {
    std::ifstream in(std::string(KIRV_SOURCE_DIR) + "/build/corpus/" + name, std::ios::binary);
    if (!in) return {};
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#ifndef NDEBUG
    if (bytes.size() > (256u << 10)) bytes.resize(256u << 10);
#endif
    return bytes;
}

// ---- The corpus ----

class Corpus : public ::testing::TestWithParam<const char*> {};

Bytes DriverPack(const Bytes& plain, bool best, std::uint32_t& sum);

Bytes CorpusOrLikeIt(const char* name) {
    Bytes plain = CorpusFile(name);
    if (plain.empty()) plain = ProgramLike(1u << 20, 7);  // no corpus built: data of the same kind
    return plain;
}

TEST_P(Corpus, FastAndReferenceCodersAgreeOnEveryFile) {
    const Bytes plain = CorpusOrLikeIt(GetParam());
    for (TCoder encoder : kEncoders) ExpectSameBothWays(encoder, plain, GetParam());
}

// The default encoder's bounded search loses little against the standard encoder's
// full one on the corpus (its lazy parse wins most of it back): at most 0.5 % larger.
// The stand-in data made when no corpus is built is checked for the round trip only:
// its bound is the corpus's, not made-up bytes'.
TEST_P(Corpus, TheDefaultEncodersStreamsDecodeAndAreAboutAsSmallAsTheStandardOnes) {
    const bool corpus_built = !CorpusFile(GetParam()).empty();
    const Bytes plain = CorpusOrLikeIt(GetParam());
    std::uint32_t sum = 0;
    const Bytes packed = DriverPack(plain, false, sum);
    EXPECT_EQ(sum, codec_test::SumOf(plain));
    TRunOptions options;
    options.count = static_cast<std::int32_t>(plain.size());
    EXPECT_EQ(codec_differential::RunCoder(false, TCoder::LzhExpand, packed, options).output, plain);
    if (!corpus_built) return;
    const std::uint64_t standard = ReferencePack(TCoder::LzhCompress, plain).size();
    EXPECT_LE(std::uint64_t{packed.size()} * 1000, standard * 1005);  // 64 bits: size_t has 32 on Windows
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::Values("pe.bin", "text.bin"),
                         [](const auto& file) { return std::string(file.param).substr(0, std::string(file.param).find('.')); });

// ---- Inputs of many shapes ----

// Lines made by line(0), line(1), ... up to n bytes.
template <class Line>
Bytes Lines(std::size_t n, Line line) {
    Bytes out;
    for (std::uint32_t i = 0; out.size() < n; ++i) {
        const std::string text = line(i);
        out.insert(out.end(), text.begin(), text.end());
    }
    out.resize(n);
    return out;
}

struct Shape {
    const char* name;
    Bytes (*make)(std::size_t size, std::uint32_t seed);
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

const Shape kShapes[] = {
    {"incompressible", [](std::size_t n, std::uint32_t seed) { return Pattern(n, seed); }},
    {"four_letters", [](std::size_t n, std::uint32_t seed) { return Pattern(n, seed, 4); }},
    {"two_letters", [](std::size_t n, std::uint32_t seed) { return Pattern(n, seed, 2); }},
    {"all_equal", [](std::size_t n, std::uint32_t seed) { return Bytes(n, static_cast<std::uint8_t>(seed)); }},
    {"all_escape", [](std::size_t n, std::uint32_t) { return Bytes(n, 0x94); }},
    {"all_spaces", [](std::size_t n, std::uint32_t) { return Bytes(n, 0x20); }},
    {"runs",
     [](std::size_t n, std::uint32_t seed) {
         Bytes out;
         const Bytes lengths = Pattern(n, seed);
         for (std::size_t i = 0; out.size() < n; ++i) out.insert(out.end(), std::size_t{lengths[i]} % 300 + 1, lengths[(i + 1) % n] % 3 == 0 ? std::uint8_t{0x94} : lengths[i]);
         out.resize(n);
         return out;
     }},
    {"program_like", [](std::size_t n, std::uint32_t seed) { return ProgramLike(n, seed); }},
    // Every other byte random (few matches), the rest byte 1 half the time, 2 a quarter,
    // 3 an eighth, ...: the LZH tree has leaves at every depth from 2 to about 15, and
    // many nodes move.
    {"halving_frequencies",
     [](std::size_t n, std::uint32_t seed) {
         Bytes out(n);
         std::uint32_t x = seed * 2654435761u + 1;
         for (std::size_t i = 0; i < n; ++i) {
             x = x * 1664525u + 1013904223u;
             out[i] = static_cast<std::uint8_t>(i % 2 != 0 ? x >> 24 : 1u + static_cast<unsigned>(std::countl_zero(x | 1u)));
         }
         return out;
     }},
    {"repeated_block",
     [](std::size_t n, std::uint32_t seed) {
         const Bytes block = Pattern(61 + seed % 4000, seed);
         Bytes out;
         while (out.size() < n) out.insert(out.end(), block.begin(), block.end());
         out.resize(n);
         return out;
     }},
    // Strings in sorted order, which make the standard encoder's search trees chains:
    // counter lines, a sorted word list and timestamped log lines.
    {"counter_lines", [](std::size_t n, std::uint32_t seed) { return Lines(n, [seed](std::uint32_t i) { return "line 4 " + std::to_string(seed + i) + "\n"; }); }},
    {"sorted_words",
     [](std::size_t n, std::uint32_t seed) {
         // Counting in base 26 with letters, the words rise in order and share prefixes.
         return Lines(n, [seed](std::uint32_t i) {
             std::string word;
             for (std::uint32_t v = seed * 1000 + i * 7; word.size() < 3 || v != 0; v /= 26) word.insert(word.begin(), static_cast<char>('a' + v % 26));
             return word + "\n";
         });
     }},
    {"log_lines",
     [](std::size_t n, std::uint32_t seed) {
         return Lines(n, [seed](std::uint32_t i) {
             const std::uint32_t t = seed * 100000 + i * 37;
             char line[96];
             std::snprintf(line, sizeof line, "2026-12-25 %02u:%02u:%02u.%03u INFO worker-%u request %u done\n",
                           t / 3600000 % 24, t / 60000 % 60, t / 1000 % 60, t % 1000, i % 8, 100000 + i);
             return std::string(line);
         });
     }},
    // A random block of 64 bytes repeated: every match is as long as a match can be.
    {"period_64",
     [](std::size_t n, std::uint32_t seed) {
         const Bytes block = Pattern(64, seed);
         Bytes out(n);
         for (std::size_t i = 0; i < n; ++i) out[i] = block[i % 64];
         return out;
     }},
};

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, AgreeOnEverySizeUpTo200Bytes) {
    for (std::size_t size = 0; size <= 200; ++size) {
        const Bytes plain = GetParam().make(size, static_cast<std::uint32_t>(size) + 1);
        for (TCoder encoder : kEncoders) ExpectSameBothWays(encoder, plain, "size " + std::to_string(size));
    }
}

TEST_P(Shapes, AgreeOnSizesAroundTheBufferAndWindow) {
    for (std::size_t size : {4035u, 4096u, 4097u, 8191u, 8192u, 8193u, 16384u, 20000u, 65536u}) {
        const Bytes plain = GetParam().make(size, static_cast<std::uint32_t>(size));
        for (TCoder encoder : kEncoders) ExpectSameBothWays(encoder, plain, "size " + std::to_string(size));
    }
}

TEST_P(Shapes, AgreeOnStreamsOfSeveralModelRebuilds) {
    // Over 100,000 symbols for most shapes; a rebuild comes every 16,384 or so.
    const Bytes plain = GetParam().make(300000, 99);
    ExpectSameBothWays(TCoder::LzhCompress, plain, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Shapes, ::testing::ValuesIn(kShapes), [](const auto& item) { return std::string(item.param.name); });

// ---- Damaged packed streams ----

TEST(DamagedStreams, DecodersAgreeOnFlippedBitsTruncationAndGarbage) {
    for (TCoder encoder : kEncoders) {
        const Bytes plain = ProgramLike(60000, 3);
        const Bytes packed = ReferencePack(encoder, plain);
        ASSERT_GT(packed.size(), 1000u);
        const auto count = static_cast<std::int32_t>(plain.size());
        const TCoder decoder = DecoderOf(encoder);
        TRunOptions options;
        options.count = count;
        // Single flipped bits at spread-out places.
        for (std::size_t at = 0; at < packed.size(); at += packed.size() / 37 + 1) {
            Bytes damaged = packed;
            damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ (1u << (at % 8)));
            EXPECT_EQ(Compare(decoder, damaged, options), "") << "bit flipped at byte " << at;
        }
        // Cut short, including inside the first chunk and right at chunk ends.
        for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{8191}, std::size_t{8192},
                                 std::size_t{8193}, packed.size() / 2, packed.size() - 1}) {
            const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_EQ(Compare(decoder, cut, options), "") << "cut to " << keep;
        }
        // Asked for more or fewer bytes than were packed.
        for (std::int32_t other : {1, 2, 59, 60, 61, count - 1, count + 1, count * 2}) {
            TRunOptions changed;
            changed.count = other;
            EXPECT_EQ(Compare(decoder, packed, changed), "") << "count " << other;
        }
    }
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes garbage = Pattern(seed * 997 % 30000, seed, seed % 3 == 0 ? 2 : 256);
        TRunOptions options;
        options.count = static_cast<std::int32_t>(seed * 7919 % 100000);
        EXPECT_EQ(Compare(TCoder::LzhExpand, garbage, options), "") << "garbage " << seed;
        EXPECT_EQ(Compare(TCoder::RleExpand, garbage, options), "") << "garbage " << seed;
    }
}

// ---- The default encoder and the better parse: other bytes, the same decoder ----

// Packs with the default LZH encoder or BestPacking through the driver; `sum` gets the
// sum the driver reports.
Bytes DriverPack(const Bytes& plain, bool best, std::uint32_t& sum) {
    CodecFixture f;
    f.codec.BestPacking = best;
    runtime::TMemoryStream in{plain};
    runtime::TMemoryStream out;
    sum = 0;
    f.codec.RunCodec(out, in, static_cast<std::int32_t>(plain.size()), 0, codec::kMethodLzh, sum,
                     codec::TCodecDirection::Compress);
    return out.Bytes();
}

// Packs with the default LZH encoder or BestPacking, then unpacks with the reference decoder.
void ExpectRoundTrips(bool best, const Bytes& plain, const std::string& what) {
    std::uint32_t sum = 0;
    const Bytes packed = DriverPack(plain, best, sum);
    EXPECT_EQ(sum, codec_test::SumOf(plain)) << what;
    EXPECT_EQ(plain.empty(), packed.empty()) << what;
    TRunOptions options;
    options.count = static_cast<std::int32_t>(plain.size());
    EXPECT_EQ(codec_differential::RunCoder(false, TCoder::LzhExpand, packed, options).output, plain) << what;
}

TEST_P(Shapes, DefaultAndBestPackingGiveStreamsTheDecoderReads) {
    for (bool best : {false, true}) {
        const std::string encoder = best ? "best, " : "default, ";
        for (std::size_t size = 0; size <= 200; size += 7) ExpectRoundTrips(best, GetParam().make(size, 5), encoder + std::to_string(size));
        // Sizes around the default encoder's buffer refills (every 65,536 bytes) too.
        for (std::size_t size : {4097u, 8193u, 65535u, 65536u, 65537u, 70000u, 300000u})
            ExpectRoundTrips(best, GetParam().make(size, 6), encoder + std::to_string(size));
    }
}

// Noise repeated at one period, so that the only matches are that far back: at the
// farthest distance the encoder may use (the window less its 60 bytes of look-ahead),
// just past it, and at the boundaries of the distance code's lengths (64, 256, ...),
// plus sizes around the parse's blocks (2048 positions, the last 512 parsed again).
TEST(DefaultAndBestPacking, RepeatsAtTheWindowsReachAndSizesAroundItsBlocksRoundTrip) {
    const std::size_t periods[] = {3, 63, 64, 65, 255, 256, 767, 768, 3072, 4034, 4035, 4036, 4037, 4095, 4096, 4097};
    for (const std::size_t period : periods) {
        const Bytes noise = Pattern(period, static_cast<std::uint32_t>(period));
        Bytes plain;
        while (plain.size() < 5 * period + 300) plain.insert(plain.end(), noise.begin(), noise.end());
        for (bool best : {false, true}) ExpectRoundTrips(best, plain, "period " + std::to_string(period));
    }
    for (const std::size_t size : {1535u, 1536u, 1537u, 2047u, 2048u, 2049u, 3583u, 3584u, 3585u, 5120u, 5121u}) {
        ExpectRoundTrips(true, ProgramLike(size, 9), "size " + std::to_string(size));
    }
}

// No reference makes the default encoder's and the better parse's bytes, so a digest of
// each one's stream pins them: a change to their search, their chains' buckets or their
// parse that changes a stream fails here, not only one that makes it larger. (When a
// stream changes on purpose, its figures are replaced.)
std::uint64_t Fnv1a(const Bytes& bytes) {
    std::uint64_t h = 14695981039346656037u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
    return h;
}

TEST(DefaultAndBestPacking, StillMakeTheSameBytes) {
    struct Pinned {
        bool best;
        std::size_t size;
        std::uint64_t digest;
    };
    const Bytes plain = ProgramLike(1u << 18, 7);
    for (const Pinned& pinned : {Pinned{false, 90626, 13788401173556455134u}, Pinned{true, 85892, 8951104774464777999u}}) {
        std::uint32_t sum = 0;
        const Bytes packed = DriverPack(plain, pinned.best, sum);
        EXPECT_EQ(packed.size(), pinned.size) << (pinned.best ? "best" : "default");
        EXPECT_EQ(Fnv1a(packed), pinned.digest) << (pinned.best ? "best" : "default");
    }
}

TEST(BestPacking, IsSmallerOnProgramLikeDataAndExactPackingIsTheStandardEncoder) {
    const Bytes plain = ProgramLike(400000, 21);
    CodecFixture f;
    EXPECT_FALSE(f.codec.BestPacking);
    EXPECT_FALSE(f.codec.ExactPacking);
    const Bytes standard = ReferencePack(TCoder::LzhCompress, plain);
    EXPECT_EQ(codec_test::Pack(plain, codec::kMethodLzh, true), standard);
    std::uint32_t sum = 0;
    EXPECT_LT(DriverPack(plain, true, sum).size(), standard.size());
}

// ---- Surroundings: progress stops and failures, short reads, failing writes ----

struct Surroundings {
    const char* name;
    TRunOptions options;
};

void PrintTo(const Surroundings& s, std::ostream* os) { *os << s.name; }

TRunOptions With(void (*change)(TRunOptions&)) {
    TRunOptions o;
    change(o);
    return o;
}

const Surroundings kSurroundings[] = {
    {"progress_without_stop", With([](TRunOptions& o) { o.progress = true; })},
    {"stop_at_first_call", With([](TRunOptions& o) { o.progress = true, o.stopAtCall = 1; })},
    {"stop_at_second_call", With([](TRunOptions& o) { o.progress = true, o.stopAtCall = 2; })},
    {"stop_every_second_call", With([](TRunOptions& o) { o.progress = true, o.stopEvery = 2; })},
    {"stop_every_call", With([](TRunOptions& o) { o.progress = true, o.stopEvery = 1; })},
    {"handler_raises_at_second_call", With([](TRunOptions& o) { o.progress = true, o.throwAtCall = 2; })},
    {"reads_of_one_byte", With([](TRunOptions& o) { o.maxRead = 1; })},
    {"reads_of_seven_bytes_with_progress", With([](TRunOptions& o) { o.maxRead = 7, o.progress = true, o.stopEvery = 5; })},
    {"reads_of_1000_bytes", With([](TRunOptions& o) { o.maxRead = 1000; })},
    {"writes_fail_after_10000_bytes", With([](TRunOptions& o) { o.writeLimit = 10000; })},
    {"writes_fail_at_once", With([](TRunOptions& o) { o.writeLimit = 0; })},
    {"source_size_below_the_stream", With([](TRunOptions& o) { o.sourceSize = 12345; })},
    {"source_size_past_the_stream", With([](TRunOptions& o) { o.sourceSize = 1 << 30; })},
    {"source_size_zero", With([](TRunOptions& o) { o.sourceSize = 0; })},
    {"starting_inside_the_stream", With([](TRunOptions& o) { o.startAt = 777; })},
};

class Surrounded : public ::testing::TestWithParam<Surroundings> {};

TEST_P(Surrounded, FastAndReferenceCodersAgree) {
    for (std::size_t size : {std::size_t{0}, std::size_t{5000}, std::size_t{50000}}) {
        for (TCoder encoder : kEncoders) {
            const Bytes plain = ProgramLike(size, static_cast<std::uint32_t>(size) + 11);
            TRunOptions options = GetParam().options;
            EXPECT_EQ(Compare(encoder, plain, options), "") << size;
            options.count = static_cast<std::int32_t>(size);
            EXPECT_EQ(Compare(DecoderOf(encoder), ReferencePack(encoder, plain), options), "") << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Surrounded, ::testing::ValuesIn(kSurroundings), [](const auto& item) { return std::string(item.param.name); });

}  // namespace
