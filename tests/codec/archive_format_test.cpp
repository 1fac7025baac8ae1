// The archive format: method ids, the archive header that the component makes, the
// checksum, and the byte layout of both headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "codec/archive_format.h"
#include "codec/archive_writer.h"
#include "codec/errors.h"
#include "codec_test_support.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// ---- MethodFromId ----

enum class Recognizer { None, AnswersTrue, AnswersFalse };

struct MethodCase {
    const char* id;
    bool withExpander;
    Recognizer recognizer;
    std::optional<int> number;  // nullopt: EUnrecognizedCompressionMethod
    bool recognizerAsked;
};

const char* RecognizerWords(Recognizer r) {
    switch (r) {
    case Recognizer::None: return "no recognizer";
    case Recognizer::AnswersTrue: return "a recognizer that says yes";
    case Recognizer::AnswersFalse: return "a recognizer that says no";
    }
    return "?";
}

std::string MethodCaseWords(const MethodCase& c) {
    return std::string(c.id) + (c.withExpander ? " with an expander, " : " without an expander, ") +
           RecognizerWords(c.recognizer);
}

void PrintTo(const MethodCase& c, std::ostream* os) { *os << MethodCaseWords(c); }

class MethodFromId : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodFromId, GivesTheNumberOrRaises) {
    const MethodCase& c = GetParam();
    CodecFixture f;
    if (c.withExpander) f.codec.OnExpand = [](auto&, auto&, std::int32_t, std::int32_t, const std::string&, std::int32_t&) {};
    int asked = 0;
    std::string askedWith;
    if (c.recognizer != Recognizer::None) {
        const bool answer = c.recognizer == Recognizer::AnswersTrue;
        f.codec.OnRecognize = [&, answer](const std::string& id, bool& recognized) {
            ++asked;
            askedWith = id;
            EXPECT_FALSE(recognized) << "recognized must come in preset to false";
            recognized = answer;
        };
    }
    if (c.number) {
        EXPECT_EQ(f.codec.MethodFromId(c.id), *c.number);
    } else {
        ExpectThrowWithMessage<codec::EUnrecognizedCompressionMethod>([&] { f.codec.MethodFromId(c.id); },
                                                                      "Unrecognized compression method in header");
    }
    EXPECT_EQ(asked, c.recognizerAsked ? 1 : 0);
    if (c.recognizerAsked) {
        EXPECT_EQ(askedWith, c.id);
    }
}

constexpr auto N = Recognizer::None;
constexpr auto T = Recognizer::AnswersTrue;
constexpr auto F = Recognizer::AnswersFalse;

INSTANTIATE_TEST_SUITE_P(
    Ids, MethodFromId,
    ::testing::Values(
        // The built-in ids never need a handler, and never consult the recognizer.
        MethodCase{"NON", false, N, 0, false}, MethodCase{"RLE", false, N, 1, false},
        MethodCase{"LZH", false, N, 2, false}, MethodCase{"NON", true, F, 0, true},
        MethodCase{"RLE", true, T, 1, false}, MethodCase{"LZH", true, T, 2, false},
        // Comparisons are case-sensitive.
        MethodCase{"lzh", false, N, std::nullopt, false}, MethodCase{"Rle", false, N, std::nullopt, false},
        MethodCase{"non", false, N, std::nullopt, false},
        // "CUS" needs an expander; the recognizer alone is not enough and is not asked.
        MethodCase{"CUS", false, N, std::nullopt, false}, MethodCase{"CUS", false, T, std::nullopt, false},
        MethodCase{"CUS", true, N, 3, false}, MethodCase{"CUS", true, F, 3, false},
        // Any other id: custom only when an expander is there and the recognizer says yes.
        MethodCase{"XYZ", false, N, std::nullopt, false}, MethodCase{"XYZ", false, T, std::nullopt, false},
        MethodCase{"XYZ", true, N, std::nullopt, false}, MethodCase{"XYZ", true, F, std::nullopt, true},
        MethodCase{"XYZ", true, T, 3, true}, MethodCase{"lzh", true, T, 3, true}),
    [](const auto& p) { return test_support::AsTestName(MethodCaseWords(p.param)); });

// "NON" is checked after the recognizer: a recognizer that claims it turns it custom.
TEST(MethodFromIdOrder, ARecognizerThatClaimsNonMakesItCustom) {
    CodecFixture f;
    f.codec.OnExpand = [](auto&, auto&, std::int32_t, std::int32_t, const std::string&, std::int32_t&) {};
    f.codec.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    EXPECT_EQ(f.codec.MethodFromId("NON"), 3);
}

// ---- MakeArchiveHeader ----

struct KeyCase {
    std::int32_t key;
    std::int32_t lockFlag;
};

// "key 5", "key minus 1": a name of letters, digits and spaces.
std::string KeyWords(const KeyCase& k) {
    const std::int64_t key = k.key;
    return key < 0 ? "key minus " + std::to_string(-key) : "key " + std::to_string(key);
}

void PrintTo(const KeyCase& k, std::ostream* os) { *os << KeyWords(k) << ", lock flag " << k.lockFlag; }

class MakeArchiveHeaderKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MakeArchiveHeaderKey, LockFlagFollowsThePositiveKeyAndReservedIsZero) {
    CodecFixture f;
    f.codec.Key = GetParam().key;
    codec::TArchiveHeader h;
    h.Reserved = 0xFFFFFFFF;
    h.LockFlag = 77;
    f.codec.MakeArchiveHeader(h, "LZH", 1, 1234);
    EXPECT_EQ(h.LockFlag, GetParam().lockFlag);
    const auto bytes = codec::EncodeArchiveHeader(h);
    const Bytes expected = {'K', 'I', 'R', 'V', 0x1A, 'L', 'Z', 'H', 0xD2, 0x04, 0, 0, 1, 0, 0, 0, 0,
                            static_cast<std::uint8_t>(GetParam().lockFlag), 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, MakeArchiveHeaderKey,
                         ::testing::Values(KeyCase{1, 1}, KeyCase{0x7FFFFFFF, 1}, KeyCase{0, 0}, KeyCase{-1, 0},
                                           KeyCase{INT32_MIN, 0}),
                         [](const auto& p) { return test_support::AsTestName(KeyWords(p.param)); });

TEST(MakeArchiveHeader, TakesTheFirstThreeCharactersOfTheIdAndTheGivenTypeAndTotal) {
    CodecFixture f;
    codec::TArchiveHeader h;
    f.codec.MakeArchiveHeader(h, "RLEX", 7, -2);
    EXPECT_EQ(std::string(h.MethodId.begin(), h.MethodId.end()), "RLE");
    EXPECT_EQ(h.ArchiveType, 7);
    EXPECT_EQ(h.TotalSize, -2);
    EXPECT_EQ(h.Signature, codec::kSignature);
}

// ---- Checksum ----

struct SumCase {
    const char* what;
    std::uint32_t start;
    Bytes bytes;
    std::uint32_t sum;
};

using test_support::PrintTo;

class Checksum : public ::testing::TestWithParam<SumCase> {};

TEST_P(Checksum, AddsUnsignedBytesModulo2To32) {
    const SumCase& c = GetParam();
    EXPECT_EQ(codec::AddToChecksum(c.start, c.bytes.data(), c.bytes.size()), c.sum);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Checksum,
    ::testing::Values(SumCase{"empty", 0, {}, 0}, SumCase{"abc", 0, {'a', 'b', 'c'}, 0x126},
                      SumCase{"high bytes are unsigned", 0, {0xFF, 0x80}, 0x17F},
                      SumCase{"wraps", 0xFFFFFFFF, {0x01}, 0}, SumCase{"wraps past", 0xFFFFFF00, {0xFF, 0xFF}, 0xFE}),
    [](const auto& p) {
        std::string n = p.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// ---- Byte layout ----

TEST(HeaderLayout, ArchiveHeaderBytesAreLittleEndianWithoutPadding) {
    codec::TArchiveHeader h;
    h.Signature = codec::kSignature;
    h.MethodId = {'R', 'L', 'E'};
    h.TotalSize = 0x01020304;
    h.ArchiveType = 1;
    h.Reserved = 0;
    h.LockFlag = 1;
    const Bytes expected = {0x4B, 0x49, 0x52, 0x56, 0x1A, 0x52, 0x4C, 0x45, 0x04, 0x03, 0x02,
                            0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    const auto bytes = codec::EncodeArchiveHeader(h);
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

    const codec::TArchiveHeader back = codec::DecodeArchiveHeader(expected.data());
    EXPECT_EQ(back.TotalSize, 0x01020304);
    EXPECT_EQ(back.LockFlag, 1);
    EXPECT_EQ(back.ArchiveType, 1);
}

TEST(HeaderLayout, EntryHeaderBytesAreLittleEndianWithoutPadding) {
    codec::TEntryHeader e;
    e.NameLength = 0x0102;
    e.DateTime = 0x52CF5A8F;
    e.Attributes = 0x0021;
    e.ExpandedSize = -2;
    e.CompressedSize = 0x00ABCDEF;
    e.Method = 2;
    e.Checksum = 0x89ABCDEF;
    e.LockFlag = 0x7FFFFFFF;
    const Bytes expected = {0x02, 0x01, 0x8F, 0x5A, 0xCF, 0x52, 0x21, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF,
                            0xCD, 0xAB, 0x00, 0x02, 0xEF, 0xCD, 0xAB, 0x89, 0xFF, 0xFF, 0xFF, 0x7F};
    const auto bytes = codec::EncodeEntryHeader(e);
    ASSERT_EQ(bytes.size(), 25u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

    const codec::TEntryHeader back = codec::DecodeEntryHeader(expected.data());
    EXPECT_EQ(back.NameLength, 0x0102);
    EXPECT_EQ(back.DateTime, 0x52CF5A8Fu);
    EXPECT_EQ(back.Attributes, 0x21);
    EXPECT_EQ(back.ExpandedSize, -2);
    EXPECT_EQ(back.CompressedSize, 0x00ABCDEF);
    EXPECT_EQ(back.Method, 2);
    EXPECT_EQ(back.Checksum, 0x89ABCDEFu);
    EXPECT_EQ(back.LockFlag, 0x7FFFFFFF);
}

TEST(HeaderLayout, NegativeNameLengthDecodesSigned) {
    const Bytes bytes = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
    const codec::TEntryHeader e = codec::DecodeEntryHeader(bytes.data());
    EXPECT_EQ(e.NameLength, -1);
    EXPECT_EQ(e.LockFlag, INT32_MIN);
}

// The writer holds names to what the 16-bit length field can say: the longest name
// goes in whole and reads back, one byte more is refused before anything is written for it.
TEST(ArchiveWriter, TakesNamesUpTo32767BytesAndRefusesLongerOnes) {
    CodecFixture f;
    runtime::TMemoryStream out;
    codec::TArchiveWriter writer(out, f.codec, codec::kMethodStored);
    runtime::TMemoryStream data(FromText("x"));
    const std::string longest(codec::kMaxNameLength, 'n');
    writer.Add({longest, 0, runtime::kAttrArchive, &data, 1});
    const std::int32_t size = out.Size();
    ExpectThrowWithMessage<codec::EEntryNameTooLong>(
        [&] { writer.Add({longest + "n", 0, runtime::kAttrArchive, &data, 0}); },
        "Entry name longer than the 32767 bytes an archive can hold");
    EXPECT_EQ(out.Size(), size);
    writer.Finish();
    runtime::TStringList list;
    f.codec.ScanArchive(out, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], longest);
}

}  // namespace
