// The stream codec driver: dispatch on the method, keys and checksums, the buffered
// byte source and sink with their chunk sizes and progress calls, and failing streams.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec/codec_io.h"
#include "codec/errors.h"
#include "codec/rle.h"
#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// Plain bytes without the run-length escape, so that they pack to themselves.
Bytes Literals(std::size_t n) {
    Bytes b = Pattern(n, 21, 90);
    for (auto& x : b) x = static_cast<std::uint8_t>(x + 0x21);  // 0x21-0x7A: never 0x94
    // Break every run so that the run-length packer leaves the bytes as they are.
    for (std::size_t i = 1; i < b.size(); ++i)
        if (b[i] == b[i - 1]) b[i] = static_cast<std::uint8_t>(b[i] == 0x21 ? 0x22 : 0x21);
    // Each byte is compared with its already adjusted left neighbour, so no two neighbours end up
    // equal: 0x30 0x30 0x30 becomes 0x30 0x21 0x30, and 0x21 0x21 becomes 0x21 0x22. With neither
    // runs nor the escape, a buffer from here can serve as its own method 1 packing.
    return b;
}

// Holds the codec fixture and both streams for one entry, so that a test can look afterwards at
// what was read, where the source stands and what was written.
struct Driver {
    CodecFixture f;
    RecordingStream source;
    RecordingStream dest;

    explicit Driver(Bytes packed = {}) : source(std::move(packed)) {}

    // A negative source size stands for the whole stream here. A test of negative sizes therefore
    // has to call ProcessStream itself, because this helper would replace the value.
    void Process(std::uint8_t method, std::uint32_t checksum, bool locked = false, std::int32_t destSize = 0,
                 std::int32_t sourceSize = -1, const std::string& id = "LZH") {
        f.codec.ProcessStream(dest, source, sourceSize < 0 ? source.Size() : sourceSize, destSize, checksum, method, id,
                              locked);
    }
};

// ---- Stored entries ----

TEST(ProcessStream, AStoredEntryIsCopiedAndNeverCompared) {
    // Larger than several 8192-byte chunks, so the copy can't succeed by handling a single buffer.
    const Bytes data = Pattern(70000, 5);
    // The right sum, zero and a wrong sum must all pass, which shows that a stored entry's
    // checksum plays no part in the verdict.
    for (std::uint32_t checksum : {SumOf(data), 0u, 0xDEADBEEFu}) {
        // The four extra bytes stand for the entry that follows in an archive. If the copy ran on
        // to the end of the stream, both the output and the final position of 70000 would be
        // wrong.
        Bytes withNext = data;
        for (char c : std::string("next")) withNext.push_back(static_cast<std::uint8_t>(c));
        Driver d{withNext};
        EXPECT_NO_THROW(d.Process(0, checksum, false, 0, static_cast<std::int32_t>(data.size())));
        EXPECT_EQ(d.dest.Data(), data);
        EXPECT_EQ(d.source.Position(), static_cast<std::int32_t>(data.size()));  // at the end of the packed data
    }
}

TEST(ProcessStream, AStoredEntryOfSizeZeroOrLessWritesNothingWhateverItsChecksum) {
    // These sizes go straight to ProcessStream, and the expanded size of 5 and the checksum 0x1234
    // contradict an empty result on purpose: neither may cause a write or an error.
    for (std::int32_t size : {0, -1, INT32_MIN}) {
        Driver d{FromText("unrelated")};
        EXPECT_NO_THROW(d.f.codec.ProcessStream(d.dest, d.source, size, 5, 0x1234, 0, "NON", false));
        EXPECT_TRUE(d.dest.Data().empty());
        EXPECT_TRUE(d.source.reads.empty());
    }
}

TEST(ProcessStream, AStoredEntryWhoseSourceEndsEarlyRaisesTheReadError) {
    // The entry claims 10 packed bytes while the stream holds 3, so the copy fails with the
    // stream's error and not with a checksum error.
    Driver d{FromText("abc")};
    ExpectThrowWithMessage<runtime::EReadError>([&] { d.Process(0, 0, false, 0, 10); }, "Stream read error");
}

// ---- Checksum verdict ----

TEST(ProcessStream, ABadChecksumIsRaisedAfterTheWholeOutputIsWritten) {
    // The checksum is one less than the true sum, the smallest possible miss. The output must
    // still be complete when the exception arrives, so the buffered rest has to be written before
    // the sums are compared.
    const Bytes plain = Pattern(30000, 8, 5);
    for (std::uint8_t method : {std::uint8_t{1}, std::uint8_t{2}}) {
        Driver d{Pack(plain, method)};
        ExpectThrowWithMessage<codec::EBadChecksum>(
            [&] { d.Process(method, SumOf(plain) - 1, false, static_cast<std::int32_t>(plain.size())); },
            "Bad checksum during expansion -- data may be invalid");
        EXPECT_EQ(d.dest.Data(), plain) << int(method);
    }
}

// One key and the distance of the stored checksum from the true sum. With key 5, an offset of 5
// (sum plus key) and an offset of 0 (plain sum) are accepted, and 6 is refused. The sign matters:
// key -3 accepts -3 but not 3.
struct KeyCase {
    const char* what;
    std::int32_t key;
    std::int64_t offset;  // stored checksum = sum + offset
    bool accepted;
};

using test_support::PrintTo;

// Nine key cases are combined with methods 1, 2 and 3, so the verdict is checked alike for both
// built-in coders and for a custom expander.
class LockedEntries : public ::testing::TestWithParam<std::tuple<KeyCase, int>> {};

TEST_P(LockedEntries, AcceptTheSumWithOrWithoutTheKeyAndNothingElse) {
    const auto& [k, method] = GetParam();
    const Bytes plain = Pattern(5000, 4, 7);
    // The offset is cut to 32 bits and added with unsigned wrap-around: -3 becomes 0xFFFFFFFD,
    // which lowers the sum by 3, and INT32_MIN becomes 0x80000000. The comparison in the codec has
    // to wrap in the same way for the extreme keys to match.
    const std::uint32_t checksum = SumOf(plain) + static_cast<std::uint32_t>(k.offset);
    // Method 3 is served by the handler below, which merely copies, so its source holds the plain
    // bytes.
    Driver d{method == 3 ? plain : Pack(plain, static_cast<std::uint8_t>(method))};
    d.f.codec.Key = k.key;
    d.f.codec.OnExpand = [](runtime::TStream& dest, runtime::TStream& source, std::int32_t size, std::int32_t,
                            const std::string&, std::int32_t& sum) {
        Bytes b(static_cast<std::size_t>(size));
        source.ReadBuffer(b.data(), size);
        dest.WriteBuffer(b.data(), size);
        // The handler reports its sum through a signed parameter. The cast keeps the bit pattern,
        // so the codec can still compare it as an unsigned value.
        sum = static_cast<std::int32_t>(SumOf(b));
    };
    const auto run = [&] { d.Process(static_cast<std::uint8_t>(method), checksum, true, static_cast<std::int32_t>(plain.size())); };
    if (k.accepted) {
        EXPECT_NO_THROW(run());
    } else {
        ExpectThrowWithMessage<codec::EInvalidKey>(run, "File locked -- valid key required");
    }
    // This holds for refused entries too: with a key set, the verdict can only fall once the data
    // has been expanded, so the output is already there when EInvalidKey is raised.
    EXPECT_EQ(d.dest.Data(), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LockedEntries,
    ::testing::Combine(::testing::Values(KeyCase{"sum_plus_key", 5, 5, true}, KeyCase{"plain_sum", 5, 0, true},
                                         KeyCase{"other", 5, 6, false}, KeyCase{"key_minus_3", -3, -3, true},
                                         KeyCase{"negative_key_plain_sum", -3, 0, true},
                                         KeyCase{"negative_key_wrong_sign", -3, 3, false},
                                         KeyCase{"key_wraps", INT32_MIN, INT32_MIN, true},
                                         KeyCase{"key_max", INT32_MAX, INT32_MAX, true},
                                         KeyCase{"off_by_one", INT32_MAX, 1, false}),
                       ::testing::Values(1, 2, 3)),
    [](const auto& p) { return std::string(std::get<0>(p.param).what) + "_method" + std::to_string(std::get<1>(p.param)); });

// The fixture's key is left unset. The refusal must come ahead of the dispatch on the method, so
// it also covers stored entries, the custom expander and method 9, which has no coder. The packed
// data doesn't fit most of these methods, which is harmless because it isn't read.
TEST(ProcessStream, ALockedEntryWithoutAKeyRaisesBeforeReadingOrWriting) {
    for (std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{9}}) {
        Driver d{Pack(FromText("locked data"), 2)};
        bool expanderCalled = false;
        d.f.codec.OnExpand = [&](auto&, auto&, std::int32_t, std::int32_t, const std::string&, std::int32_t&) {
            expanderCalled = true;
        };
        ExpectThrowWithMessage<codec::EInvalidKey>([&] { d.Process(method, 0, true, 11); },
                                                   "File locked -- valid key required");
        EXPECT_TRUE(d.source.reads.empty());
        EXPECT_TRUE(d.dest.writes.empty());
        EXPECT_FALSE(expanderCalled);
    }
}

// The bytes of "xyz" add up to 363, or 366 with the key, and the stored checksum 12345 is neither.
// A lock on a stored entry thus asks for a key but does not check which one.
TEST(ProcessStream, ALockedStoredEntryWithAKeyIsNotCompared) {
    Driver d{FromText("xyz")};
    d.f.codec.Key = 3;
    EXPECT_NO_THROW(d.Process(0, 12345, true, 3));
    EXPECT_EQ(d.dest.Data(), FromText("xyz"));
}

// ---- Methods without a coder ----

struct NothingCase {
    int method;
    bool expander;
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << "method " << c.method << (c.expander ? " with an expander" : " without an expander");
}

// Covers method 3 without an expander and numbers above 3 with or without one. An installed
// expander must not be called for those higher numbers.
class MethodsThatRunNothing : public ::testing::TestWithParam<NothingCase> {};

TEST_P(MethodsThatRunNothing, WriteNothingAndCompareZero) {
    const auto method = static_cast<std::uint8_t>(GetParam().method);
    const Bytes packed = Pack(FromText("never read"), 2);
    {
        // No coder runs, so the sum stays 0. A stored checksum of 0 therefore passes without an
        // error although 10 bytes were announced and none were written.
        Driver d{packed};
        bool called = false;
        if (GetParam().expander)
            d.f.codec.OnExpand = [&](auto&, auto&, std::int32_t, std::int32_t, const std::string&, std::int32_t&) {
                called = true;
            };
        EXPECT_NO_THROW(d.Process(method, 0, false, 10));
        EXPECT_FALSE(called);
        EXPECT_TRUE(d.dest.writes.empty());
        EXPECT_TRUE(d.source.reads.empty());
        EXPECT_EQ(d.source.Position(), 0);  // still at the start of the packed data
    }
    {
        // The same entry with a stored checksum of 1 fails, which shows that the comparison still
        // takes place when nothing ran.
        Driver d{packed};
        ExpectThrowWithMessage<codec::EBadChecksum>([&] { d.Process(method, 1, false, 10); },
                                                    "Bad checksum during expansion -- data may be invalid");
    }
    {
        // One driver can serve both calls because nothing is read. The sum is 0 and the key 7, so
        // 7 is accepted as sum plus key, while 8 is neither 0 nor 7.
        Driver d{packed};
        d.f.codec.Key = 7;
        EXPECT_NO_THROW(d.Process(method, 7, true, 10));  // 0 + key
        ExpectThrowWithMessage<codec::EInvalidKey>([&] { d.Process(method, 8, true, 10); },
                                                   "File locked -- valid key required");
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodsThatRunNothing,
                         ::testing::Values(NothingCase{3, false}, NothingCase{4, true}, NothingCase{200, true},
                                           NothingCase{255, false}),
                         [](const auto& p) { return "method" + std::to_string(p.param.method); });

// ---- Custom expander ----

TEST(ProcessStream, ACustomExpanderGetsTheEntryAndSetsTheChecksum) {
    // The entry is the first 7 bytes, "packed!". The rest belongs to whatever follows, and the
    // handler alone is responsible for not reading into it.
    Driver d{FromText("packed!tail")};
    ProgressLog progress;
    d.f.codec.OnShowProgress = progress.Event();
    std::string seenId;
    std::int32_t seenSource = 0;
    std::int32_t seenDest = 0;
    d.f.codec.OnExpand = [&](runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                             std::int32_t destSize, const std::string& id, std::int32_t& checksum) {
        // The checksum parameter must arrive as 0 and not as the stored value, so a handler that
        // leaves it alone reports an empty sum.
        EXPECT_EQ(checksum, 0);
        seenId = id;
        seenSource = sourceSize;
        seenDest = destSize;
        Bytes b(static_cast<std::size_t>(sourceSize));
        source.ReadBuffer(b.data(), sourceSize);
        for (auto& x : b) x = static_cast<std::uint8_t>(x ^ 0x20);
        dest.WriteBuffer(b.data(), sourceSize);
        checksum = static_cast<std::int32_t>(SumOf(b));
    };
    Bytes expected = FromText("packed!");
    for (auto& x : expected) x = static_cast<std::uint8_t>(x ^ 0x20);
    // A negative start value makes it visible that ProcessStream sets the elapsed time for custom
    // entries as well.
    d.f.codec.ElapsedTime = -12345;
    // The expanded size of 99 disagrees with the 7 bytes written. It is only handed to the
    // handler, so the call succeeds as long as the checksum matches.
    EXPECT_NO_THROW(d.f.codec.ProcessStream(d.dest, d.source, 7, 99, SumOf(expected), 3, "XQZ", false));
    EXPECT_EQ(seenId, "XQZ");
    EXPECT_EQ(seenSource, 7);
    EXPECT_EQ(seenDest, 99);
    EXPECT_EQ(d.dest.Data(), expected);
    EXPECT_GE(d.f.codec.ElapsedTime, 0);
    EXPECT_TRUE(progress.calls.empty()) << "no progress for custom entries";

    // The copied handler still refers to this test's locals, which are alive here. Its sum is
    // compared with a stored checksum of 0, so what the handler reports does decide the verdict.
    Driver e{FromText("packed!")};
    e.f.codec.OnExpand = d.f.codec.OnExpand;
    ExpectThrowWithMessage<codec::EBadChecksum>([&] { e.f.codec.ProcessStream(e.dest, e.source, 7, 7, 0, 3, "CUS", false); },
                                                "Bad checksum during expansion -- data may be invalid");
}

TEST(ProcessStream, ExceptionsOfTheHandlersPassThroughUnchanged) {
    // A type known only to this test proves that the codec neither translates nor swallows an
    // exception from application code.
    class EHandler : public runtime::Exception {
    public:
        EHandler() : Exception("from the handler") {}
    };
    struct RaisingProgress {
        void Raise(std::int32_t&) { throw EHandler(); }
    } raising;
    {
        // A hundred bytes fit in one chunk, so the first progress call already throws, before the
        // wrong checksum of 0 could matter.
        Driver d{Pack(Literals(100), 1)};
        d.f.codec.OnShowProgress = runtime::Bind<&RaisingProgress::Raise>(&raising);
        ExpectThrowWithMessage<EHandler>([&] { d.Process(1, 0); }, "from the handler");
    }
    {
        Driver d{FromText("x")};
        d.f.codec.OnExpand = [](auto&, auto&, std::int32_t, std::int32_t, const std::string&, std::int32_t&) {
            throw EHandler();
        };
        ExpectThrowWithMessage<EHandler>([&] { d.Process(3, 0); }, "from the handler");
    }
}

// ---- Progress and chunks ----

TEST(Progress, ASourceOf20000BytesIsReadInThreeChunksWithThreeCalls) {
    // Percentages are rounded down from the bytes read so far: 8192 of 20000 is 40.96 and gives
    // 40, 16384 gives 81, and the last 3616 bytes bring it to 100.
    const Bytes plain = Literals(20000);
    Driver d{plain};  // literals pack to themselves
    ProgressLog progress;
    d.f.codec.OnShowProgress = progress.Event();
    d.Process(1, SumOf(plain));
    EXPECT_EQ(progress.calls, (std::vector<std::int32_t>{40, 81, 100}));
    EXPECT_EQ(d.source.reads, (std::vector<std::int32_t>{8192, 8192, 3616}));
    EXPECT_EQ(d.dest.Data(), plain);
}

TEST(Progress, ShortReadsKeepTheChunkSizeUntilTheRemainderIsSmaller) {
    const Bytes plain = Literals(20000);
    Driver d{plain};
    // The stream hands out at most 5000 bytes a read. Requests stay at 8192 while 20000, 15000 and
    // 10000 bytes remain and drop to 5000 for the last one. Progress counts the bytes received,
    // hence steps of 25.
    d.source.maxRead = 5000;
    ProgressLog progress;
    d.f.codec.OnShowProgress = progress.Event();
    d.Process(1, SumOf(plain));
    EXPECT_EQ(d.source.reads, (std::vector<std::int32_t>{8192, 8192, 8192, 5000}));
    EXPECT_EQ(progress.calls, (std::vector<std::int32_t>{25, 50, 75, 100}));
}

// Chunking must not depend on whether anyone listens, so the sizes match those of the test with a
// handler.
TEST(Progress, TheReadsAreTheSameWithoutAHandler) {
    const Bytes plain = Literals(20000);
    Driver d{plain};
    d.Process(1, SumOf(plain));
    EXPECT_EQ(d.source.reads, (std::vector<std::int32_t>{8192, 8192, 3616}));
}

TEST(Progress, NoCallForStoredEntries) {
    const Bytes plain = Literals(20000);
    Driver d{plain};
    ProgressLog progress;
    d.f.codec.OnShowProgress = progress.Event();
    d.Process(0, 0);
    EXPECT_EQ(d.dest.Data(), plain);
    EXPECT_TRUE(progress.calls.empty()) << "no progress for stored entries";
}

TEST(Progress, PercentagesOfHugeSourcesDoNotOverflow) {
    // The source claims far more than the stream holds: the percentage is of the claim.
    Driver d{Literals(10000)};
    // 8192 and then 10000 bytes of 2147483647 both round down to 0 percent. Meeting the end of the
    // stream adds no third call.
    ProgressLog progress;
    d.f.codec.OnShowProgress = progress.Event();
    std::uint32_t sum = 0;
    d.f.codec.RunCodec(d.dest, d.source, INT32_MAX, 0, 1, sum, codec::TCodecDirection::Expand);
    EXPECT_EQ(progress.calls, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(d.dest.Data().size(), 10000u);
}

// A stop on call n discards the chunk that call announces, so n - 1 full chunks reach the decoder:
// stopping on the second call leaves 8192 bytes and on the third 16384.
struct StopCase {
    const char* what;
    std::size_t stopOnCall;  // the handler answers -1 on this call (1-based)
    std::size_t produced;  // bytes the run-length decoder writes
};

class ProgressStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ProgressStop, EndsTheInputOfTheRunLengthDecoder) {
    const Bytes plain = Literals(20000);
    Driver d{plain};
    ProgressLog progress;
    progress.stopOnCall = GetParam().stopOnCall;
    d.f.codec.OnShowProgress = progress.Event();
    const Bytes expected(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(GetParam().produced));
    // The verdict follows as usual, over the bytes produced.
    EXPECT_NO_THROW(d.Process(1, SumOf(expected)));
    EXPECT_EQ(d.dest.Data(), expected);
    // The decoder must not ask for more input once it is told to stop, or further calls would be
    // counted here.
    EXPECT_EQ(progress.calls.size(), GetParam().stopOnCall);
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgressStop,
                         ::testing::Values(StopCase{"first", 1, 0}, StopCase{"second", 2, 8192}, StopCase{"third", 3, 16384}),
                         test_support::RowName());

// ---- Run-length decoding of hand-made codes ----

class RleCodes : public ::testing::TestWithParam<std::pair<Bytes, Bytes>> {};

TEST_P(RleCodes, UnpackAsWritten) { EXPECT_EQ(Unpack(GetParam().first, 1, 0), GetParam().second); }

// A count n stands for a run of n that includes the byte before, so n - 1 copies are added: 0x61
// 0x94 0x03 gives three bytes 0x61. A count of 0 is no run but a literal 0x94.
INSTANTIATE_TEST_SUITE_P(
    Codes, RleCodes,
    ::testing::Values(
        // An escape at the very end stands for itself.
        std::make_pair(Bytes{0x61, 0x94}, Bytes{0x61, 0x94}),
        // A run code at the start repeats the start value 0.
        std::make_pair(Bytes{0x94, 0x04}, Bytes{0, 0, 0}),
        // Counts 1 and 2 write no copy and one copy.
        std::make_pair(Bytes{0x61, 0x94, 0x01, 0x62}, Bytes{0x61, 0x62}),
        std::make_pair(Bytes{0x61, 0x94, 0x02}, Bytes{0x61, 0x61}),
        // After an escape code the byte before is the escape itself.
        std::make_pair(Bytes{0x61, 0x94, 0x03, 0x94, 0x03}, Bytes{0x61, 0x61, 0x61, 0x94, 0x94}),
        std::make_pair(Bytes{0x94, 0x00, 0x94, 0x02}, Bytes{0x94, 0x94})),
    // Named by the codes in hexadecimal: "codes_61_94".
    [](const auto& p) {
        // Test names may hold only letters, digits and underscores and must differ within the
        // suite, so each byte is spelled as two hexadecimal digits, high half first.
        std::string name = "codes";
        for (std::uint8_t b : p.param.first) {
            name += '_';
            name += "0123456789ABCDEF"[b >> 4];
            name += "0123456789ABCDEF"[b & 15];
        }
        return name;
    });

// ---- Output blocks ----

class OutputBlocks : public ::testing::TestWithParam<std::pair<std::size_t, std::vector<std::int32_t>>> {};

// The size of each write is part of the contract here, not just the joined output.
TEST_P(OutputBlocks, AreWrittenIn8192ByteBlocksAndTheRestAtTheEnd) {
    const Bytes plain = Literals(GetParam().first);
    Driver d{plain};
    d.Process(1, SumOf(plain));
    EXPECT_EQ(d.dest.writes, GetParam().second);
    EXPECT_EQ(d.dest.Data(), plain);
}

// The sizes sit on both sides of the block limit. An exact multiple such as 16384 must not be
// followed by an empty write, and an empty output makes no write at all.
INSTANTIATE_TEST_SUITE_P(Sizes, OutputBlocks,
                         ::testing::Values(std::make_pair(std::size_t{0}, std::vector<std::int32_t>{}),
                                           std::make_pair(std::size_t{1}, std::vector<std::int32_t>{1}),
                                           std::make_pair(std::size_t{8191}, std::vector<std::int32_t>{8191}),
                                           std::make_pair(std::size_t{8192}, std::vector<std::int32_t>{8192}),
                                           std::make_pair(std::size_t{8193}, std::vector<std::int32_t>{8192, 1}),
                                           std::make_pair(std::size_t{16384}, std::vector<std::int32_t>{8192, 8192}),
                                           std::make_pair(std::size_t{20000}, std::vector<std::int32_t>{8192, 8192, 3616})),
                         [](const auto& p) { return std::to_string(p.param.first) + "_bytes"; });

// ---- Source limits ----

TEST(RunCodec, ASourceSizeOfZeroOrLessIsAnEmptyInput) {
    for (std::int32_t size : {0, -1, INT32_MIN}) {
        for (std::uint8_t method : {std::uint8_t{1}, std::uint8_t{2}}) {
            Driver d{Pack(Literals(100), method)};
            // Starts at a value other than 0 to show that RunCodec sets the sum itself and doesn't
            // add to what the caller passed.
            std::uint32_t sum = 77;
            d.f.codec.RunCodec(d.dest, d.source, size, method == 2 ? 0 : 100, method, sum, codec::TCodecDirection::Expand);
            EXPECT_EQ(sum, 0u);
            EXPECT_TRUE(d.dest.Data().empty());
            EXPECT_TRUE(d.source.reads.empty());
            EXPECT_EQ(d.source.Position(), 0);
        }
    }
}

TEST(RunCodec, NeverReadsPastTheSourceSize) {
    const Bytes plain = Literals(100);
    Driver d{plain};
    std::uint32_t sum = 0;
    d.f.codec.RunCodec(d.dest, d.source, 10, 0, 1, sum, codec::TCodecDirection::Expand);
    // A single request of exactly 10 bytes: the size limits the request itself, so bytes of a
    // following entry are not even buffered.
    EXPECT_EQ(d.source.reads, std::vector<std::int32_t>{10});
    EXPECT_EQ(d.source.Position(), 10);
    EXPECT_EQ(d.dest.Data(), Bytes(plain.begin(), plain.begin() + 10));
    EXPECT_EQ(sum, SumOf(d.dest.Data()));
}

// In both directions the sum covers the plain data. The value from compressing can therefore be
// stored and later compared with the sum from expanding.
TEST(RunCodec, CompressingGivesTheSumOfTheInput) {
    const Bytes plain = Pattern(5000, 6, 3);
    for (std::uint8_t method : {std::uint8_t{1}, std::uint8_t{2}}) {
        Driver d{plain};
        std::uint32_t sum = 0;
        d.f.codec.RunCodec(d.dest, d.source, static_cast<std::int32_t>(plain.size()), 0, method, sum,
                           codec::TCodecDirection::Compress);
        EXPECT_EQ(sum, SumOf(plain));
        EXPECT_LT(d.dest.Data().size(), plain.size());
    }
}

// ---- Failing output ----

struct WriteFailure {
    const char* what;
    std::uint8_t method;
    std::size_t size;
    std::int64_t limit;
};

class FailingOutput : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(FailingOutput, RaisesTheWriteError) {
    const WriteFailure& w = GetParam();
    const Bytes plain = Literals(w.size);
    // Stored entries go in as they are, while methods 1 and 2 need packed input to reach the
    // writes.
    Driver d{w.method == 0 ? plain : Pack(plain, w.method)};
    d.dest.writeLimit = w.limit;
    ExpectThrowWithMessage<runtime::EWriteError>(
        [&] { d.Process(w.method, SumOf(plain), false, static_cast<std::int32_t>(plain.size())); }, "Stream write error");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FailingOutput,
    ::testing::Values(WriteFailure{"stored", 0, 100, 0}, WriteFailure{"stored_partly", 0, 100000, 70000},
                      WriteFailure{"rle_last_block", 1, 100, 0}, WriteFailure{"rle_full_block", 1, 9000, 0},
                      WriteFailure{"rle_partly", 1, 20000, 10000}, WriteFailure{"lzh_last_block", 2, 100, 50},
                      WriteFailure{"lzh_full_block", 2, 30000, 8000}),
    [](const auto& p) { return std::string(p.param.what); });

// ---- Sums wrap ----

TEST(Sums, TheOutputSumWrapsModulo2To32) {
    // 16843010 bytes 0xFF sum to 2^32 + 254.
    constexpr std::int32_t kCount = 16843010;
    // A count is one byte, so a run covers at most 255 bytes: 66051 full runs make 16843005 bytes
    // and a last run of 5 completes the total. Runs of 1 or 2 would go in as plain bytes.
    Bytes packed;
    for (std::int32_t left = kCount; left > 0;) {
        const std::int32_t run = std::min(left, 255);
        packed.push_back(0xFF);
        if (run >= 3) {
            packed.push_back(0x94);
            packed.push_back(static_cast<std::uint8_t>(run));
        } else if (run == 2) {
            packed.push_back(0xFF);
        }
        left -= run;
    }
    CodecFixture f;
    runtime::TMemoryStream source{packed};
    // Receives almost 17 million bytes, of which only the number and the sum matter here.
    SinkStream sink;
    EXPECT_NO_THROW(f.codec.ProcessStream(sink, source, static_cast<std::int32_t>(packed.size()), kCount, 254u, 1, "RLE", false));
    EXPECT_EQ(sink.taken, kCount);
    EXPECT_EQ(sink.sum, 254u);
}

// ---- The byte source and sink ----

TEST(CodecIo, EndOfInputIsClearAtTheStartAndStaysSetAfterTheEnd) {
    runtime::TMemoryStream in{FromText("ab")};
    runtime::TMemoryStream out;
    // EndOfInput is set by the fetch that finds nothing, not by the one that returns the last
    // byte. A reader has to test it after each fetch, since the 0 returned at the end looks like a
    // real zero byte.
    codec::TCodecIo io(in, out, 2, nullptr);
    EXPECT_FALSE(io.EndOfInput);
    EXPECT_EQ(io.FetchByte(), 'a');
    EXPECT_FALSE(io.EndOfInput);
    EXPECT_EQ(io.FetchByte(), 'b');
    EXPECT_FALSE(io.EndOfInput);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(io.FetchByte(), 0);
        EXPECT_TRUE(io.EndOfInput);
    }
    EXPECT_EQ(io.InSum, static_cast<std::uint32_t>('a' + 'b'));
}

TEST(CodecIo, AStreamThatEndsBeforeTheSourceSizeEndsTheInput) {
    runtime::TMemoryStream in{FromText("ab")};
    runtime::TMemoryStream out;
    // The size promises 1000 bytes but the stream has 2. Running dry counts as the end of the
    // input and is not an error.
    codec::TCodecIo io(in, out, 1000, nullptr);
    io.FetchByte();
    io.FetchByte();
    EXPECT_EQ(io.FetchByte(), 0);
    EXPECT_TRUE(io.EndOfInput);
    EXPECT_EQ(io.FetchByte(), 0);
    EXPECT_TRUE(io.EndOfInput);
}

// A stop sets the flag and returns 0, yet the 8192 bytes already read stay in the buffer and come
// out on later fetches with the flag still set. Only the next refill, accepted by the handler,
// clears it.
TEST(CodecIo, AfterAStopTheChunkIsStillDeliveredAndTheNextRefillAsksAgain) {
    const Bytes data = Literals(10000);
    runtime::TMemoryStream in{data};
    runtime::TMemoryStream out;
    ProgressLog progress;
    progress.stopOnCall = 1;
    codec::TCodecIo io(in, out, 10000, progress.Event());
    EXPECT_EQ(io.FetchByte(), 0);
    EXPECT_TRUE(io.EndOfInput);
    for (std::size_t i = 0; i < 8192; ++i) {
        ASSERT_EQ(io.FetchByte(), data[i]) << i;
        ASSERT_TRUE(io.EndOfInput) << i;
    }
    EXPECT_EQ(io.FetchByte(), data[8192]);  // the next chunk, accepted
    EXPECT_FALSE(io.EndOfInput);
    EXPECT_EQ(progress.calls, (std::vector<std::int32_t>{81, 100}));
}

TEST(CodecIo, TheOutputSumWraps) {
    runtime::TMemoryStream in;
    SinkStream out;
    codec::TCodecIo io(in, out, 0, nullptr);
    for (std::int32_t i = 0; i < 16843010; ++i) io.EmitByte(0xFF);
    // Writes the last partial block. 16843010 bytes are 2056 blocks of 8192 and 258 more, which
    // would be missing from the count without this call.
    io.Finish();
    EXPECT_EQ(io.OutSum, 254u);
    EXPECT_EQ(out.taken, 16843010);
}

}  // namespace
