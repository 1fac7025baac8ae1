// Reading an archive: the embedded resource, the archive header, entry headers and the
// catalogue, over hand-built archives that are well-formed, truncated or hostile.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive_builder.h"
#include "codec/errors.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// ---- ReadArchiveHeader ----

TEST(ReadArchiveHeader, AStreamShorterThanAHeaderIsAFreshEmptyArchive) {
    // The three sizes all fall short of the 21-byte header, the last by a single byte. The 0xEE
    // fill would fail the signature check if it were examined, so passing shows that a short
    // stream is accepted without judging its bytes. The type and total are preset to 9 and 99 so
    // that a header left untouched would fail the checks below.
    for (std::size_t size : {0u, 1u, 20u}) {
        CodecFixture f;
        runtime::TMemoryStream s{Bytes(size, 0xEE)};
        codec::TArchiveHeader h;
        h.ArchiveType = 9;
        h.TotalSize = 99;
        std::string id = "xyz";
        f.codec.ReadArchiveHeader(s, h, id);
        EXPECT_EQ(h.ArchiveType, 1) << size;
        EXPECT_EQ(h.TotalSize, 0) << size;
        EXPECT_EQ(h.Signature, codec::kSignature) << size;
        // Pins the length of the id and leaves its characters open.
        EXPECT_EQ(id.size(), 3u) << size;
    }
}

TEST(ReadArchiveHeader, LeavesTheStreamAtTheFirstEntryAndGivesTheId) {
    CodecFixture f;
    runtime::TMemoryStream s{ArchiveBuilder().Header("RLE", 77).Entry(Stored("a", "x")).Build()};
    // Starts the stream in the middle of the entry, where no signature stands, so the read
    // succeeds only if ReadArchiveHeader goes back to the start by itself.
    s.SetPosition(30);
    codec::TArchiveHeader h;
    std::string id;
    f.codec.ReadArchiveHeader(s, h, id);
    // 21 is the size of the archive header. The scan relies on this position, because the first
    // entry header follows with no gap.
    EXPECT_EQ(s.Position(), 21);
    EXPECT_EQ(id, "RLE");
    EXPECT_EQ(h.TotalSize, 77);
}

// One malformed header and the check it must pass. The exception class differs from row to row and
// a class cannot be stored as a value, so each row carries a function with its class already bound
// in by Raises.
struct BadHeader {
    const char* what;
    Bytes bytes;
    std::function<void(CodecFixture&, runtime::TStream&)> expect;
};

using test_support::PrintTo;

// Builds the check for one row. The message is captured by value because the returned function
// runs long after the argument is gone. ExpectThrowWithMessage also compares the exact type, so an
// exception derived from E fails the row.
template <class E>
std::function<void(CodecFixture&, runtime::TStream&)> Raises(const std::string& message) {
    return [message](CodecFixture& f, runtime::TStream& s) {
        codec::TArchiveHeader h;
        std::string id;
        ExpectThrowWithMessage<E>([&] { f.codec.ReadArchiveHeader(s, h, id); }, message);
    };
}

// Changes a copy, so the shared header passed in stays intact for other rows. The index is not
// checked and must be below b.size().
Bytes WithByte(Bytes b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
}

// A header with a known id, so a row that alters one byte of it has that byte as its sole reason
// to fail.
const Bytes kGoodHeader = ArchiveBuilder().Header("LZH", 0).Build();

class ReadArchiveHeaderErrors : public ::testing::TestWithParam<BadHeader> {};

TEST_P(ReadArchiveHeaderErrors, RaiseTheirClassAndMessage) {
    CodecFixture f;
    runtime::TMemoryStream s{GetParam().bytes};
    // Each row gets its own fixture and stream; the stored function makes the call and does the
    // checking.
    GetParam().expect(f, s);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ReadArchiveHeaderErrors,
    ::testing::Values(
        BadHeader{"garbage", Bytes(21, 0x41), Raises<codec::EInvalidHeader>("Can't recognize compressed file header")},
        BadHeader{"lower case signature", ArchiveBuilder().Header("LZH", 0, 1, "kirv\x1A").Build(),
                  Raises<codec::EInvalidHeader>("Can't recognize compressed file header")},
        BadHeader{"fifth signature byte", WithByte(kGoodHeader, 4, 0x1B),
                  Raises<codec::EInvalidHeader>("Can't recognize compressed file header")},
        BadHeader{"signature wins over type", ArchiveBuilder().Header("???", 0, 0, "KIRW\x1A").Build(),
                  Raises<codec::EInvalidHeader>("Can't recognize compressed file header")},
        BadHeader{"type 0", ArchiveBuilder().Header("LZH", 0, 0).Build(),
                  Raises<codec::EInvalidHeaderArchiveType>("Archive type must be caMulti")},
        BadHeader{"type 2", ArchiveBuilder().Header("LZH", 0, 2).Build(),
                  Raises<codec::EInvalidHeaderArchiveType>("Archive type must be caMulti")},
        BadHeader{"type wins over id", ArchiveBuilder().Header("???", 0, 255).Build(),
                  Raises<codec::EInvalidHeaderArchiveType>("Archive type must be caMulti")},
        BadHeader{"unknown id", ArchiveBuilder().Header("ZIP", 0).Build(),
                  Raises<codec::EUnrecognizedCompressionMethod>("Unrecognized compression method in header")},
        BadHeader{"custom id without expander", ArchiveBuilder().Header("CUS", 0).Build(),
                  Raises<codec::EUnrecognizedCompressionMethod>("Unrecognized compression method in header")}),
    [](const auto& p) {
        // gtest accepts only letters, digits and underscores in a parameter name and requires the
        // names to be unique in the suite, so "type 0" becomes "type_0". A new label with other
        // punctuation needs a further replacement here.
        std::string n = p.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

// ---- ReadEntryHeader ----

TEST(ReadEntryHeader, ReadsTheHeaderAndNameAndStopsAtThePackedData) {
    CodecFixture f;
    EntryToBuild e = Stored("dir\\File.TXT", "hello");
    e.method = 0;
    // There is no archive header in front, so the entry starts at position 0 and the position
    // checked below counts from there.
    runtime::TMemoryStream s{ArchiveBuilder().Entry(e).Build()};
    codec::TEntryHeader h;
    std::string name;
    ASSERT_TRUE(f.codec.ReadEntryHeader(s, h, name));
    EXPECT_EQ(name, "dir\\File.TXT");
    EXPECT_EQ(h.ExpandedSize, 5);
    EXPECT_EQ(h.CompressedSize, 5);
    // 25 bytes of fixed entry header plus the 12 characters of the name. The five bytes of "hello"
    // must remain unread, since the caller takes the packed data from here.
    EXPECT_EQ(s.Position(), 25 + 12);
}

struct EntryCase {
    const char* what;
    Bytes bytes;
    // What ReadEntryHeader must return. Damage is reported as false and not by an exception, which
    // lets a scan stop quietly.
    bool result;
};

// States a name length that need not match the name. The parameter is a signed 16-bit value, so
// negative lengths can be expressed.
EntryToBuild WithNameLength(EntryToBuild e, std::int16_t n) {
    e.nameLength = n;
    return e;
}

// Keeps the first size bytes of a copy. The size must not exceed b.size(), because resize would
// then append zeros instead of cutting.
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

class ReadEntryHeaderCases : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReadEntryHeaderCases, TellsWhetherACompleteHeaderAndNameArrived) {
    CodecFixture f;
    runtime::TMemoryStream s{GetParam().bytes};
    codec::TEntryHeader h;
    std::string name;
    EXPECT_EQ(f.codec.ReadEntryHeader(s, h, name), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ReadEntryHeaderCases,
    ::testing::Values(EntryCase{"nothing", {}, false}, EntryCase{"24 bytes", Bytes(24, 0), false},
                      EntryCase{"empty name", ArchiveBuilder().Entry(Stored("", Bytes{})).Build(), true},
                      EntryCase{"name cut short", Cut(ArchiveBuilder().Entry(Stored("abcdef", Bytes{})).Build(), 30), false},
                      EntryCase{"name length -1", ArchiveBuilder().Entry(WithNameLength(Stored("abc", Bytes{}), -1)).Build(), false},
                      EntryCase{"name length -32768",
                                ArchiveBuilder().Entry(WithNameLength(Stored("abc", Bytes{}), INT16_MIN)).Build(), false}),
    test_support::RowName());

// ---- ScanArchive ----

// The catalogue as "name@position" lines.
std::vector<std::string> Catalogue(const runtime::TStringList& list) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        // The pointer is null for a line added without a record, such as the "kept" line that some
        // tests put in first; it is shown as "kept@none".
        const auto* info = list.ObjectAs<codec::TPackedFileInfo>(i);
        out.push_back(list[i] + "@" + (info != nullptr ? std::to_string(info->HeaderPosition) : "none"));
    }
    return out;
}

TEST(ScanArchive, ListsEveryEntryWithItsRecord) {
    CodecFixture f;
    EntryToBuild a = Packed("Docs\\ReadMe.TXT", FromText("some text, some text"), 2);
    a.dateTime = 0x12345678;
    a.attributes = 0x21;
    EntryToBuild b = Stored("b", "xyz");
    // A value other than 0 or 1, so Locked must come from the flag being nonzero and not from a
    // comparison with 1.
    b.lockFlag = 5;
    // Deliberately not the sum of "xyz", which is 120 + 121 + 122 = 363. The scan has to hand over
    // the stored checksum without comparing it with the data.
    b.checksum = 0xCAFEBABE;
    const Bytes archive = ArchiveBuilder().Header("LZH").Entry(a).Entry(b).Build();
    runtime::TMemoryStream s{archive};
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    ASSERT_EQ(list.Count(), 2);
    // Archive header, entry header, the 15 characters of "Docs\\ReadMe.TXT", then its packed data.
    // The packed size is taken from the entry because it depends on the encoder.
    const std::int32_t second = 21 + 25 + 15 + static_cast<std::int32_t>(a.packed.size());
    EXPECT_EQ(Catalogue(list), (std::vector<std::string>{"Docs\\ReadMe.TXT@21", "b@" + std::to_string(second)}));
    const auto* ia = list.ObjectAs<codec::TPackedFileInfo>(0);
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(ia->DateTime, 0x12345678u);
    EXPECT_EQ(ia->Attributes, 0x21);
    EXPECT_EQ(ia->ExpandedSize, 20);
    EXPECT_EQ(ia->CompressedSize, static_cast<std::int32_t>(a.packed.size()));
    EXPECT_EQ(ia->Method, 2);
    // The checksum of a packed entry is the sum of its plain bytes, not of the packed ones.
    EXPECT_EQ(ia->Checksum, SumOf(FromText("some text, some text")));
    EXPECT_FALSE(ia->Locked);
    const auto* ib = list.ObjectAs<codec::TPackedFileInfo>(1);
    ASSERT_NE(ib, nullptr);
    EXPECT_TRUE(ib->Locked);
    EXPECT_EQ(ib->Checksum, 0xCAFEBABEu);
}

TEST(ScanArchive, StreamsOf45BytesOrFewerLeaveTheListAlone) {
    // 45 is one byte less than an archive header with the smallest entry, 21 + 25 = 46. Below that
    // size nothing is judged: even the 0xAB fill raises no error, although 46 bytes of garbage do.
    // The line already in the list must survive with no record attached.
    for (std::size_t size : {0u, 20u, 21u, 45u}) {
        for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xAB}}) {
            CodecFixture f;
            runtime::TMemoryStream s{Bytes(size, fill)};
            runtime::TStringList list;
            list.Add("kept");
            EXPECT_NO_THROW(f.codec.ScanArchive(s, list)) << size;
            EXPECT_EQ(Catalogue(list), std::vector<std::string>{"kept@none"}) << size;
        }
    }
}

TEST(ScanArchive, AHeaderAloneOfAValidArchiveListsNothing) {
    CodecFixture f;
    // The header is followed by 24 bytes, one too few for an entry header.
    runtime::TMemoryStream s{ArchiveBuilder().Header("LZH").Tail(Bytes(24, 0)).Build()};  // 45 bytes
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ScanArchive, The46ByteArchiveWithOneEmptyEntryListsItAt21) {
    CodecFixture f;
    const Bytes archive = ArchiveBuilder().Header("NON").Entry(Stored("", Bytes{})).Build();
    // Guards the boundary itself: 21 + 25 with no name and no data is the smallest archive that
    // can list an entry. If the builder's layout changed, the check below would no longer test
    // that edge.
    ASSERT_EQ(archive.size(), 46u);
    runtime::TMemoryStream s{archive};
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    EXPECT_EQ(Catalogue(list), std::vector<std::string>{"@21"});
}

TEST(ScanArchive, GarbageOf46BytesRaisesTheHeaderError) {
    CodecFixture f;
    runtime::TMemoryStream s{Bytes(46, 0x41)};
    runtime::TStringList list;
    // With a line already present, the count of 1 at the end shows that the failing scan neither
    // added to the list nor cleared it.
    list.Add("kept");
    ExpectThrowWithMessage<codec::EInvalidHeader>([&] { f.codec.ScanArchive(s, list); },
                                                  "Can't recognize compressed file header");
    EXPECT_EQ(list.Count(), 1);
}

TEST(ScanArchive, AppendsToTheList) {
    CodecFixture f;
    runtime::TMemoryStream s{ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(Stored("b", "22")).Build()};
    runtime::TStringList list;
    list.Add("before");
    f.codec.ScanArchive(s, list);
    // Leaves the stream inside the archive header. The second scan must still list from the first
    // entry, so ScanArchive cannot depend on where the caller left the position.
    s.SetPosition(5);
    f.codec.ScanArchive(s, list);
    // Entry "a" takes 25 + 1 + 1 = 27 bytes, which puts "b" at 21 + 27 = 48. Scanning twice lists
    // the names twice: duplicates are not merged.
    EXPECT_EQ(Catalogue(list), (std::vector<std::string>{"before@none", "a@21", "b@48", "a@21", "b@48"}));
}

struct ScanCase {
    const char* what;
    Bytes archive;
    std::vector<std::string> listed;
};

// Overrides the sizes stated in the entry header without touching the data. Passing nullopt leaves
// that size to the builder.
EntryToBuild WithSizes(EntryToBuild e, std::optional<std::int32_t> compressed, std::optional<std::int32_t> expanded) {
    e.compressed = compressed;
    e.expanded = expanded;
    return e;
}

class ScanArchiveEnds : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanArchiveEnds, AtTheFirstEntryThatCannotBeRead) {
    CodecFixture f;
    // The recording stream counts moves to a lower position but ignores a return to 0, so going
    // back to the start before reading the header does not count against the scan.
    RecordingStream s{GetParam().archive};
    runtime::TStringList list;
    EXPECT_NO_THROW(f.codec.ScanArchive(s, list));
    EXPECT_EQ(Catalogue(list), GetParam().listed);
    // Moving forward only is what guarantees that a damaged size cannot make the scan loop over
    // the same entries.
    EXPECT_EQ(s.backwardMoves, 0);
}

// An entry is listed once its header and name have been read, even if its data is missing; an
// entry whose header or name is incomplete is not listed and ends the scan. The cut at 21 + 27 +
// 25 + 3 leaves three characters of "longname". With a size of -27, entry "b" ends its name at 48
// + 25 + 1 = 74, and the next step would land on 47, inside entry "a". A negative expanded size
// does no harm, because the step to the next entry does not use it.
INSTANTIATE_TEST_SUITE_P(
    Damaged, ScanArchiveEnds,
    ::testing::Values(
        ScanCase{"truncated name", Cut(ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(Stored("longname", "2")).Build(), 21 + 27 + 25 + 3),
                 {"a@21"}},
        ScanCase{"truncated header", Cut(ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(Stored("b", "2")).Build(), 21 + 27 + 24),
                 {"a@21"}},
        ScanCase{"data past the end",
                 ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(WithSizes(Stored("b", "2"), 1000, std::nullopt)).Build(),
                 {"a@21", "b@48"}},
        ScanCase{"data far past the end",
                 ArchiveBuilder().Header().Entry(WithSizes(Stored("b", "2"), INT32_MAX, std::nullopt)).Build(), {"b@21"}},
        ScanCase{"negative name length",
                 ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(WithNameLength(Stored("b", "2"), -3)).Entry(Stored("c", "3")).Build(),
                 {"a@21"}},
        // A negative size would lead back into listed entries: the scan ends after it.
        ScanCase{"negative compressed size",
                 ArchiveBuilder().Header().Entry(Stored("a", "1")).Entry(WithSizes(Stored("b", Bytes{}), -27, std::nullopt)).Entry(Stored("c", "3")).Build(),
                 {"a@21", "b@48"}},
        ScanCase{"most negative compressed size",
                 ArchiveBuilder().Header().Entry(WithSizes(Stored("b", Bytes{}), INT32_MIN, std::nullopt)).Entry(Stored("c", "3")).Build(),
                 {"b@21"}},
        // Sizes are not compared with the header's total, and the data is not looked at.
        ScanCase{"total ignored", ArchiveBuilder().Header("NON", 0).Entry(Stored("a", "1")).Entry(Stored("b", "2")).Build(),
                 {"a@21", "b@48"}},
        ScanCase{"negative expanded size",
                 ArchiveBuilder().Header().Entry(WithSizes(Stored("a", "1"), std::nullopt, -5)).Entry(Stored("b", "2")).Build(),
                 {"a@21", "b@48"}}),
    [](const auto& p) {
        std::string n = p.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(ScanArchive, ListsNamesExactlyAsStored) {
    CodecFixture f;
    // A target path is set to show that it is not put in front of the listed names.
    f.codec.SetTargetPath("C:\\Target");
    // Mixed case, a leading backslash, a high byte, a control character and a lone space must all
    // come through unchanged.
    const std::vector<std::string> names = {"MiXeD.Case", "\\abs\\x.y", "sub\\dir\\f", std::string("odd\xE9\x01", 5), " "};
    ArchiveBuilder b;
    b.Header();
    for (const auto& n : names) b.Entry(Stored(n, "z"));
    runtime::TMemoryStream s{b.Build()};
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    // Has to be an ASSERT, since the loop below indexes the list by the number of names.
    ASSERT_EQ(list.Count(), static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(list[static_cast<std::int32_t>(i)], names[i]);
}

TEST(ScanArchive, TheCallerKeepsTheRecordsAfterTheListIsCleared) {
    CodecFixture f;
    runtime::TMemoryStream s{ArchiveBuilder().Header().Entry(Stored("a", "1")).Build()};
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    // Copies the shared pointer, so the record has a second owner and outlives the Clear that
    // follows.
    const std::shared_ptr<runtime::TListObject> kept = list.Objects(0);
    list.Clear();
    ASSERT_NE(dynamic_cast<codec::TPackedFileInfo*>(kept.get()), nullptr);
    EXPECT_EQ(dynamic_cast<codec::TPackedFileInfo*>(kept.get())->HeaderPosition, 21);
}

// ---- TargetPath and NameInList ----

TEST(TargetPath, KeepsOneTrailingBackslash) {
    // A backslash is added only where none ends the path, and an empty path stays empty instead of
    // turning into "\\".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"C:\\Dest", "C:\\Dest\\"}, {"C:\\Dest\\", "C:\\Dest\\"}, {"x", "x\\"}, {"\\", "\\"}, {"C:", "C:\\"}};
    for (const auto& [in, out] : cases) {
        CodecFixture f;
        // Sets another path first, so the empty row proves that the old value is replaced.
        f.codec.SetTargetPath("old");
        f.codec.SetTargetPath(in);
        EXPECT_EQ(f.codec.TargetPath(), out) << in;
    }
}

TEST(NameInList, IgnoresTheCaseOfAsciiLettersOnly) {
    runtime::TStringList list;
    list.Add("Docs\\Read.Me");
    // 0xE9 and 0xC9 differ by 0x20, just as ASCII letter pairs do. Folding case by that bit alone
    // would wrongly match the 0xC9 lookup below, so the comparison has to check for the letter
    // range.
    list.Add(std::string("\xE9t\xE9", 3));
    EXPECT_TRUE(codec::NameInList(list, "DOCS\\read.me"));
    EXPECT_TRUE(codec::NameInList(list, std::string("\xE9T\xE9", 3)));
    EXPECT_FALSE(codec::NameInList(list, std::string("\xC9T\xC9", 3)));  // not an ASCII letter
    // The whole name must match: a trailing space, a missing last letter or a forward slash each
    // make it a different name.
    EXPECT_FALSE(codec::NameInList(list, "Docs\\Read.Me "));
    EXPECT_FALSE(codec::NameInList(list, "Docs\\Read.M"));
    EXPECT_FALSE(codec::NameInList(list, "Docs/Read.Me"));
    EXPECT_FALSE(codec::NameInList(runtime::TStringList{}, ""));
}

// ---- OpenArchiveResource over in-memory resources ----

TEST(OpenArchiveResource, FindsTheArchiveResourceInAnyLetterCase) {
    CodecFixture f;
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("a", "1")).Build();
    f.resources.AddResource("", "ARCHIVE", "DATA", archive);
    // Has the name looked up below but another resource type, so finding it would mean that the
    // type was ignored.
    f.resources.AddResource("", "OTHER", "MISSING", archive);
    const auto stream = f.codec.OpenArchiveResource("data", "");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->Size(), static_cast<std::int32_t>(archive.size()));
    Bytes back(archive.size());
    stream->ReadBuffer(back.data(), static_cast<std::int32_t>(back.size()));
    EXPECT_EQ(back, archive);
    EXPECT_EQ(stream->Write("x", 1), 0);  // read-only

    // The message repeats the name in the caller's spelling, not in upper case.
    ExpectThrowWithMessage<runtime::EResNotFound>([&] { f.codec.OpenArchiveResource("missing", ""); },
                                                  "Resource missing not found");
}

TEST(OpenArchiveResource, ReadsFromANamedLibrary) {
    CodecFixture f;
    f.resources.AddResource("extra.dll", "ARCHIVE", "PACK", FromText("bytes"));
    // Both the resource name and the library name match without regard to case.
    EXPECT_EQ(f.codec.OpenArchiveResource("Pack", "EXTRA.DLL")->Size(), 5);
    // An empty library name does not lead to a search through the named libraries.
    ExpectThrowWithMessage<runtime::EResNotFound>([&] { f.codec.OpenArchiveResource("Pack", ""); },
                                                  "Resource Pack not found");
    // An unknown library is reported by its own class, distinct from a resource missing in a known
    // one.
    ExpectThrowWithMessage<codec::ELibraryNotLoaded>([&] { f.codec.OpenArchiveResource("Pack", "none.dll"); },
                                                     "Could not load none.dll DLL");
}

}  // namespace
