// The hostile-archive table: archives cut short, with impossible sizes or totals,
// unknown methods, a missing key, and names that climb out of their folder, are
// absolute, name a drive or a device, are too long or repeat one another. Each row
// goes through the library as the setup uses it (its own archive is trusted: the
// library keeps its documented behaviour and the row records what that does) and
// through `kirv extract`, which treats archives as outside input: it never writes
// outside its target folder, names each refused entry and exits with status 1.
// Both run over the in-memory file system, so that every file written anywhere is seen.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "tests/support/silent_view.h"
#include "archive_builder.h"
#include "codec/lzh.h"
#include "codec/rle.h"
#include "kirv_in_memory.h"
#include "runtime/exception.h"
#include "runtime/ascii.h"
#include "runtime/memory/memory_resources.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/platform.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;
using Files = std::map<std::string, std::string>;

// A file of the user's in the target folder before every run; no row may touch it.
constexpr const char* kUserFile = "C:\\TARGET\\KEEP.TXT";
constexpr const char* kUserData = "the user's own file";

struct HostileRow {
    const char* what;
    Bytes archive;
    // Through the library, with the setup's settings.
    int listed;                 // entries ScanArchive lists
    std::string libraryRaises;  // the message ExpandEntries ends with; empty: none
    Files libraryFiles;         // every file afterwards, besides the archive and the user's ("?": any content)
    // Through kirv extract.
    std::vector<std::string> reported;  // each appears in some error line
    Files kirvFiles;
};

using test_support::PrintTo;

std::string Show(const Files& files) {
    std::string out;
    for (const auto& [path, text] : files) out += "  " + path + " = \"" + text.substr(0, 40) + "\"\n";
    return out;
}

// The same paths with the same contents; an expected content of "?" stands for any.
bool SameFiles(const Files& got, const Files& expected) {
    if (got.size() != expected.size()) return false;
    for (const auto& [path, text] : expected) {
        const auto it = got.find(path);
        if (it == got.end() || (text != "?" && it->second != text)) return false;
    }
    return true;
}

Files WithoutUserFile(Files files) {
    const auto it = files.find(kUserFile);
    EXPECT_TRUE(it != files.end() && it->second == kUserData) << "the user's file was touched";
    if (it != files.end()) files.erase(it);
    return files;
}

class HostileArchives : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileArchives, TheLibraryKeepsItsBehaviourAndKirvWritesOnlyWhatIsSafe) {
    const HostileRow& row = GetParam();
    {
        SCOPED_TRACE("library");
        CodecFixture f;
        f.fs.AddFile(kUserFile, FromText(kUserData));
        f.codec.MakeDirectories = true;
        f.codec.ExceptionOnFileError = false;
        f.codec.SetTargetPath("C:\\Target");
        runtime::TMemoryStream stream{row.archive};
        runtime::TStringList list;
        f.codec.ScanArchive(stream, list);
        EXPECT_EQ(list.Count(), row.listed);
        std::string raised;
        try {
            f.codec.ExpandEntries(stream, nullptr);
        } catch (const runtime::Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, row.libraryRaises);
        EXPECT_EQ(f.fs.OpenHandles(), 0);
        Files files;
        for (const std::string& path : f.fs.Files()) files[path] = ToText(f.fs.Contents(path));
        const Files got = WithoutUserFile(files);
        EXPECT_TRUE(SameFiles(got, row.libraryFiles)) << "written:\n" << Show(got);
    }
    {
        SCOPED_TRACE("kirv extract");
        KirvInMemory k;
        k.fs.AddFile(kUserFile, FromText(kUserData));
        EXPECT_EQ(k.Extract(row.archive), 1) << k.AllErrors();
        for (const std::string& text : row.reported) EXPECT_TRUE(k.Reported(text)) << "\"" << text << "\" not in\n" << k.AllErrors();
        EXPECT_EQ(k.fs.OpenHandles(), 0);
        const Files got = WithoutUserFile(k.Files());
        EXPECT_TRUE(SameFiles(got, row.kirvFiles)) << "written:\n" << Show(got) << "reported:\n" << k.AllErrors();
        for (const auto& [path, text] : got) EXPECT_EQ(path.rfind("C:\\TARGET\\", 0), 0u) << path << " is outside the target";
    }
}

// ---- the rows ----

const std::string kText = PatternText(6000, 21, 6);

EntryToBuild A() { return Stored("a.txt", "alpha"); }
EntryToBuild B() { return Stored("b.txt", "bravo"); }
const Files kA = {{"C:\\TARGET\\A.TXT", "alpha"}};
const Files kAB = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\B.TXT", "bravo"}};

EntryToBuild With(EntryToBuild e, const std::function<void(EntryToBuild&)>& change) {
    change(e);
    return e;
}

Bytes Prefix(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

Bytes Cut(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

Bytes Archive(std::initializer_list<EntryToBuild> entries, std::optional<std::int32_t> total = std::nullopt) {
    ArchiveBuilder builder;
    builder.Header("NON", total);
    for (const EntryToBuild& e : entries) builder.Entry(e);
    return builder.Build();
}

const Bytes kTextLzh = Archive({A(), Packed("l.txt", FromText(kText), codec::kMethodLzh)});

// An LZH entry of one byte whose packed size claims 8192 bytes and a stored entry
// more: its decoder reads one block of 8192 bytes and stops, and the stored entry
// (named `hiddenName`) begins right there. A stored "a.txt" follows.
Bytes HiddenBehindShortLzh(const std::string& hiddenName) {
    const Bytes hidden = ArchiveBuilder().Entry(Stored(hiddenName, "escaped")).Build();
    EntryToBuild cover = Packed("one.bin", FromText("1"), codec::kMethodLzh);
    cover.packed.resize(codec::kCodecBufferSize, 0);
    cover.packed.insert(cover.packed.end(), hidden.begin(), hidden.end());
    return Archive({cover, A()});
}

// Entries whose ExpandedSize is at the most their packed data can yield, and one byte
// over it, each with the checksum of what the decoder gives for that count (an LZH
// decoder goes on into the zero bits past the end): the library, which trusts its
// archive, writes them all; kirv writes those at the bound and refuses the others
// before it writes anything. Three entries: at the bound, over it, and "a.txt".
Bytes AtAndOverTheBound(std::uint8_t method, const Bytes& packed, std::int64_t bound) {
    const auto sized = [&](const char* name, std::int64_t expanded) {
        EntryToBuild e;
        e.name = name;
        e.packed = packed;
        e.method = method;
        e.expanded = static_cast<std::int32_t>(expanded);
        e.checksum = method == codec::kMethodStored ? SumOf(packed)
                                                    : SumOf(Unpack(packed, method, static_cast<std::int32_t>(expanded)));
        return e;
    };
    ArchiveBuilder builder;
    builder.Header(method == codec::kMethodLzh ? "LZH" : "RLE");
    return builder.Entry(sized("at.bin", bound)).Entry(sized("over.bin", bound + 1)).Entry(A()).Build();
}

std::vector<HostileRow> Rows() {
    const std::string dev = "not extracted: the name is a device name";
    const std::string chars = "not extracted: the name holds a control byte or one of";
    const std::string trailing = "not extracted: a part of the name ends in a dot or a blank";
    const std::string outside = "not extracted, it would land outside the target folder";
    std::vector<HostileRow> rows = {
        // Cut short.
        {.what = "archive header cut short",
         .archive = Prefix(Archive({A()}), 10),
         .listed = 0,
         .libraryRaises = "",
         .libraryFiles = {},
         .reported = {"Can't recognize compressed file header"},
         .kirvFiles = {}},
        {.what = "entry header cut short",
         .archive = ArchiveBuilder().Header().Entry(A()).Tail(Bytes(12, 1)).Build(),
         .listed = 1,
         .libraryRaises = "",
         .libraryFiles = kA,
         .reported = {"12 bytes after the last readable entry belong to no entry"},
         .kirvFiles = kA},
        {.what = "name cut short",
         .archive = Archive({A(), With(Stored("abc", ""), [](EntryToBuild& e) { e.nameLength = 50; })}),
         .listed = 1,
         .libraryRaises = "",
         .libraryFiles = kA,
         .reported = {"belong to no entry"},
         .kirvFiles = kA},
        {.what = "packed data past the end, stored",
         .archive = Archive({A(), With(Stored("p.txt", "abc"), [](EntryToBuild& e) {
             e.compressed = 400;
             e.expanded = 400;
         })}),
         .listed = 2,
         .libraryRaises = "Stream read error",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\P.TXT", ""}},
         .reported = {"p.txt: packed data runs past the end of the archive", "p.txt: Stream read error"},
         .kirvFiles = kA},
        {.what = "packed data past the end, LZH",
         .archive = Cut(kTextLzh, 40),
         .listed = 2,
         .libraryRaises = "Bad checksum during expansion -- data may be invalid",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\L.TXT", "?"}},
         .reported = {"l.txt: packed data runs past the end", "l.txt: Bad checksum during expansion"},
         .kirvFiles = kA},
        // Impossible sizes and totals.
        {.what = "negative NameLength",
         .archive = Archive({With(Stored("abc", "x"), [](EntryToBuild& e) { e.nameLength = -3; }), A()}),
         .listed = 0,
         .libraryRaises = "",
         .libraryFiles = {},
         .reported = {"belong to no entry"},
         .kirvFiles = {}},
        {.what = "negative CompressedSize",
         .archive = Archive({With(Stored("n.txt", ""), [](EntryToBuild& e) { e.compressed = -30; }), A()}),
         .listed = 1,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\N.TXT", ""}},
         .reported = {"n.txt: negative packed size", "n.txt: not extracted: its header gives a negative size"},
         .kirvFiles = {}},
        {.what = "negative ExpandedSize",
         .archive = Archive({With(Stored("n.txt", ""), [](EntryToBuild& e) { e.expanded = -5; }), A()}, 5),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\N.TXT", ""}},
         .reported = {"n.txt: not extracted: its header gives a negative size", "do not add up to the archive's total size"},
         .kirvFiles = kA},
        {.what = "TotalSize too small",
         .archive = Archive({A(), B()}, 5),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = kA,
         .reported = {"b.txt: not extracted: the archive's total size was reached before it", "do not add up"},
         .kirvFiles = kA},
        {.what = "TotalSize too small, with empty entries after it",
         // An empty entry costs nothing and is still made once the total is reached; the
         // first one holding something ends the walk, and the empty ones after it with it.
         .archive = Archive({A(), Stored("e1.txt", ""), B(), Stored("e2.txt", "")}, 5),
         .listed = 4,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\E1.TXT", ""}},
         .reported = {"b.txt: not extracted: the archive's total size was reached before it",
             "e2.txt: not extracted: the archive's total size was reached before it", "do not add up"},
         .kirvFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\E1.TXT", ""}}},
        {.what = "TotalSize too large",
         .archive = Archive({A(), B()}, 1 << 30),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = kAB,
         .reported = {"do not add up"},
         .kirvFiles = kAB},
        // Methods.
        {.what = "method 4",
         .archive = Archive({A(), With(Stored("m.txt", "data"), [](EntryToBuild& e) { e.method = 4; })}),
         .listed = 2,
         .libraryRaises = "Bad checksum during expansion -- data may be invalid",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\M.TXT", ""}},
         .reported = {"m.txt: not extracted: its method number is none of the archive format's"},
         .kirvFiles = kA},
        {.what = "method 255 with checksum 0",
         .archive = Archive({A(), With(Stored("m.txt", "data"), [](EntryToBuild& e) {
             e.method = 255;
             e.checksum = 0;
         })}),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\M.TXT", ""}},
         .reported = {"m.txt: not extracted: its method number is none"},
         .kirvFiles = kA},
        {.what = "custom method without an expander",
         .archive = Archive({A(), With(Stored("c.txt", "data"), [](EntryToBuild& e) {
             e.method = 3;
             e.checksum = 0;
         })}),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\C.TXT", ""}},
         .reported = {"c.txt: not extracted: its method is custom"},
         .kirvFiles = kA},
        {.what = "locked entry without a key",
         .archive = Archive({A(), With(Packed("s.txt", FromText(kText), codec::kMethodLzh), [](EntryToBuild& e) {
             e.lockFlag = 1;
             *e.checksum += 7;
         })}),
         .listed = 2,
         .libraryRaises = "File locked -- valid key required",
         .libraryFiles = kA,
         .reported = {"s.txt: File locked -- valid key required"},
         .kirvFiles = kA},
        // Names that leave the folder.
        {.what = "names with .. parts",
         .archive = Archive({Stored("..\\evil.txt", "e"), Stored("a\\..\\..\\evil2.txt", "e"), Stored("sub\\..\\in.txt", "e"),
             Stored("sub/../../evil3.txt", "e"), Stored("... \\evil4.txt", "e"), A()}),
         .listed = 6,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\EVIL.TXT", "e"}, {"C:\\EVIL2.TXT", "e"}, {"C:\\EVIL3.TXT", "e"}, {"C:\\TARGET\\IN.TXT", "e"},
             {"C:\\TARGET\\... \\EVIL4.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         .reported = {"..\\evil.txt: " + outside, "a\\..\\..\\evil2.txt: " + outside, "sub\\..\\in.txt: " + outside,
             "sub/../../evil3.txt: " + outside, "... \\evil4.txt: " + outside},
         .kirvFiles = kA},
        {.what = "a leading backslash",
         .archive = Archive({Stored("\\abs.txt", "e"), Stored("/abs2.txt", "e"), A()}),
         .listed = 3,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\ABS.TXT", "e"}, {"C:\\TARGET\\ABS2.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         .reported = {"\\abs.txt: " + outside + ": the name is an absolute path", "/abs2.txt: " + outside},
         .kirvFiles = kA},
        {.what = "a drive letter",
         .archive = Archive({Stored("C:\\evil.txt", "e"), Stored("C:rel.txt", "e"), A()}),
         .listed = 3,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\C:\\EVIL.TXT", "e"}, {"C:\\TARGET\\C:REL.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         .reported = {"C:\\evil.txt: " + outside + ": the name begins with a drive letter", "C:rel.txt: " + outside},
         .kirvFiles = kA},
        // Names Windows cannot hold as files.
        {.what = "device names",
         .archive = Archive({Stored("CON", "d"), Stored("nul.txt", "d"), Stored("sub\\COM1", "d"), Stored("Lpt9.log", "d"),
             Stored("aux .tar.gz", "d"), Stored("prn\\x.txt", "d"), Stored("conin$", "d"), Stored("COM10", "d"),
             Stored("console.txt", "d")}),
         .listed = 9,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\CON", "d"}, {"C:\\TARGET\\NUL.TXT", "d"}, {"C:\\TARGET\\SUB\\COM1", "d"},
             {"C:\\TARGET\\LPT9.LOG", "d"}, {"C:\\TARGET\\AUX .TAR.GZ", "d"}, {"C:\\TARGET\\PRN\\X.TXT", "d"},
             {"C:\\TARGET\\CONIN$", "d"}, {"C:\\TARGET\\COM10", "d"}, {"C:\\TARGET\\CONSOLE.TXT", "d"}},
         .reported = {"CON: " + dev, "nul.txt: " + dev, "sub\\COM1: " + dev, "Lpt9.log: " + dev, "aux .tar.gz: " + dev,
             "prn\\x.txt: " + dev, "conin$: " + dev},
         .kirvFiles = {{"C:\\TARGET\\COM10", "d"}, {"C:\\TARGET\\CONSOLE.TXT", "d"}}},
        {.what = "characters Windows names cannot hold",
         .archive = Archive({Stored("a.txt:stream", "s"), Stored("what?.txt", "s"), Stored("tab\t.txt", "s"),
             Stored("pipe|.txt", "s"), B()}),
         .listed = 5,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\A.TXT:STREAM", "s"}, {"C:\\TARGET\\WHAT?.TXT", "s"}, {"C:\\TARGET\\TAB\t.TXT", "s"},
             {"C:\\TARGET\\PIPE|.TXT", "s"}, {"C:\\TARGET\\B.TXT", "bravo"}},
         .reported = {"a.txt:stream: " + chars, "what?.txt: " + chars, "tab\\x09.txt: " + chars, "pipe|.txt: " + chars},
         .kirvFiles = {{"C:\\TARGET\\B.TXT", "bravo"}}},
        {.what = "a part ending in a dot or a blank",
         .archive = Archive({Stored("Docs\\notes.", "n"), Stored("Docs.\\x", "n"), Stored("x ", "n"), B()}),
         .listed = 4,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\DOCS\\NOTES.", "n"}, {"C:\\TARGET\\DOCS.\\X", "n"}, {"C:\\TARGET\\X ", "n"},
             {"C:\\TARGET\\B.TXT", "bravo"}},
         .reported = {"Docs\\notes.: " + trailing, "Docs.\\x: " + trailing, "x : " + trailing},
         .kirvFiles = {{"C:\\TARGET\\B.TXT", "bravo"}}},
        {.what = "a name longer than 259 characters",
         .archive = Archive({Stored(std::string(260, 'n'), "l"), Stored(std::string(259, 'k'), "k")}),
         .listed = 2,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\" + std::string(260, 'N'), "l"}, {"C:\\TARGET\\" + std::string(259, 'K'), "k"}},
         .reported = {std::string(260, 'n') + ": not extracted: the name is longer than the 259 characters of a Windows path"},
         .kirvFiles = {{"C:\\TARGET\\" + std::string(259, 'K'), "k"}}},
        {.what = "an empty name and a folder name",
         .archive = Archive({Stored("", "x"), Stored("dir\\", "x"), A()}),
         .listed = 3,
         .libraryRaises = "",
         .libraryFiles = kA,
         .reported = {"not extracted: the name is empty", "dir\\: not extracted: the name ends in a folder separator"},
         .kirvFiles = kA},
        // Names that repeat one another.
        {.what = "duplicate names",
         .archive = Archive({Stored("same.txt", "one"), Stored("SAME.TXT", "two"), Stored("sub\\..\\x", "-"), Stored("same.txt", "three"),
             Stored("dir\\f", "four"), Stored("DIR//f", "five"), Stored("caf\xE9.txt", "six"), Stored("CAF\xC9.txt", "seven"),
             Stored("\x9A\xFF", "eight"), Stored("\x8A\x9F", "nine")}),
         .listed = 10,
         .libraryRaises = "",
         .libraryFiles = {{"C:\\TARGET\\SAME.TXT", "three"}, {"C:\\TARGET\\X", "-"}, {"C:\\TARGET\\DIR\\F", "five"},
             {"C:\\TARGET\\CAF\xE9.TXT", "six"}, {"C:\\TARGET\\CAF\xC9.TXT", "seven"}, {"C:\\TARGET\\\x9A\xFF", "eight"},
             {"C:\\TARGET\\\x8A\x9F", "nine"}},
         .reported = {"SAME.TXT: not extracted: an earlier entry has the same name",
             "same.txt: not extracted: an earlier entry has the same name",
             "DIR//f: not extracted: an earlier entry has the same name",
             kirv::platform::NativeName("CAF\xC9.txt") + ": not extracted: an earlier entry has the same name",
             kirv::platform::NativeName("\x8A\x9F") + ": not extracted: an earlier entry has the same name"},
         .kirvFiles = {{"C:\\TARGET\\SAME.TXT", "one"}, {"C:\\TARGET\\DIR\\F", "four"},
             {"C:\\TARGET\\" + runtime::UpperAscii(kirv::platform::NativeName("caf\xE9.txt")), "six"},
             {"C:\\TARGET\\" + kirv::platform::NativeName("\x9A\xFF"), "eight"}}},
    };
    // Expanded sizes beyond what the packed data can yield.
    const struct {
        const char* what;
        std::uint8_t method;
        Bytes packed;
        std::int64_t bound;
    } kBeyond[] = {
        {"an LZH size beyond its packed size, 8 bytes of zeros", codec::kMethodLzh, Bytes(8, 0),
         codec::LzhMaxExpandedSize(8)},
        {"an LZH size beyond its packed size, one byte", codec::kMethodLzh, Bytes{0xF6}, codec::LzhMaxExpandedSize(1)},
        {"an RLE size beyond its packed size, one run", codec::kMethodRle, Bytes{codec::RleEscape, 0xFF},
         codec::RleMaxExpandedSize(2)},
        {"an RLE size beyond its packed size, a run and a lone escape", codec::kMethodRle,
         Bytes{codec::RleEscape, 0xFF, codec::RleEscape}, codec::RleMaxExpandedSize(3)},
        {"a stored size beyond its packed size", codec::kMethodStored, FromText("abc"), 3},
    };
    for (const auto& beyond : kBeyond) {
        rows.push_back({.what = beyond.what,
                        .archive = AtAndOverTheBound(beyond.method, beyond.packed, beyond.bound),
                        .listed = 3,
                        .libraryRaises = "",
                        .libraryFiles = {{"C:\\TARGET\\AT.BIN", "?"}, {"C:\\TARGET\\OVER.BIN", "?"}, {"C:\\TARGET\\A.TXT", "alpha"}},
                        .reported = {"over.bin: not extracted: its expanded size is more than its packed size can yield"},
                        .kirvFiles = {{"C:\\TARGET\\AT.BIN", "?"}, {"C:\\TARGET\\A.TXT", "alpha"}}});
    }
    // An entry hidden inside another's packed data, where only a walk that goes on from
    // where a decoder stopped finds it: the library (which trusts its archive) writes it
    // wherever its name leads; kirv goes on after the whole packed size, never sees it,
    // and reports the entry whose decoder stopped short as damaged.
    const struct {
        const char* what;
        const char* name;
        const char* libraryPath;
    } kHidden[] = {
        {"hidden behind a short LZH entry, a parent folder", "../escaped.txt", "C:\\ESCAPED.TXT"},
        {"hidden behind a short LZH entry, an absolute path", "\\tmp\\x", "C:\\TMP\\X"},
        {"hidden behind a short LZH entry, two parent folders", "..\\..\\x", "C:\\X"},
        {"hidden behind a short LZH entry, a drive letter", "c:\\x", "C:\\TARGET\\C:\\X"},
    };
    for (const auto& hidden : kHidden) {
        rows.push_back({.what = hidden.what,
                        .archive = HiddenBehindShortLzh(hidden.name),
                        .listed = 2,
                        .libraryRaises = "",
                        .libraryFiles = {{"C:\\TARGET\\ONE.BIN", "1"}, {hidden.libraryPath, "escaped"}},
                        .reported = {"one.bin: damaged entry"},
                        .kirvFiles = kA});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchives, ::testing::ValuesIn(Rows()), test_support::RowName());

// ---- What the setup installs is what kirv lists ----


struct ListedCase {
    const char* what;
    Bytes archive;
    std::string raises;  // what the installation ends with; empty: it completes
};

void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.what; }

class SetupInstalls : public ::testing::TestWithParam<ListedCase> {};

// An entry of method 4 named a.txt whose packed bytes are a whole entry, also named
// a.txt: only a walk that goes on where a decoder stopped finds the inner one.
Bytes SameNameHiddenInAnUnknownMethod() {
    const Bytes hidden = ArchiveBuilder().Entry(Stored("a.txt", "escaped")).Build();
    EntryToBuild cover = Stored("a.txt", Bytes(hidden.begin() + codec::kArchiveHeaderSize, hidden.end()));
    cover.method = 4;
    cover.checksum = 0;
    return Archive({cover, B()});
}

// Every file the setup writes is an entry that kirv lists, under the listed name, with
// the listed size and the bytes of that entry's own data; an entry hidden inside another
// one's packed data is never installed, whatever its name.
TEST_P(SetupInstalls, WhatKirvListsWithEachEntrysOwnBytes) {
    const ListedCase& c = GetParam();
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    resources.AddResource("", "ARCHIVE", "DATA", c.archive);
    fs.AddFile(kArchivePath, c.archive);

    // The listing: kirv's catalogue, and each entry's own data expanded from its place.
    codec::TArchiveCodec lister(fs, resources);
    const kirv::TOpenedArchive listed = kirv::OpenArchive(lister, kArchivePath);
    Files expected;
    for (const codec::TArchiveEntry& e : listed.entries) {
        runtime::TMemoryStream own;
        try {
            listed.reader->Expand(e, own);
        } catch (const runtime::Exception&) {
            continue;  // not a file the setup may complete with
        }
        if (own.Size() != e.header.ExpandedSize) continue;
        expected["C:\\TARGET\\" + runtime::UpperAscii(e.name)] = std::string(own.Bytes().begin(), own.Bytes().end());
    }

    codec::TArchiveCodec codec(fs, resources);
    test_support::SilentView view;
    const app::TProductInfo product;
    app::TExtraction extraction(codec, fs, view, product);
    std::int32_t fileCount = 0;
    std::string destDirSlash;
    std::string raised;
    try {
        extraction.Run("C:\\Target", false, fileCount, destDirSlash);
    } catch (const runtime::Exception& e) {
        raised = e.Message();
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(fileCount, static_cast<std::int32_t>(listed.entries.size()));
    Files installed;
    for (const std::string& path : fs.Files()) {
        if (path == kArchivePath) continue;
        const Bytes b = fs.Contents(path);
        installed[path] = std::string(b.begin(), b.end());
    }
    for (const auto& [path, text] : installed) {
        EXPECT_EQ(text.find("escaped"), std::string::npos) << path << " holds the hidden entry's bytes";
        // A run that ends with an error leaves the failing entry's file as far as it was written.
        if (!c.raises.empty()) continue;
        const auto it = expected.find(path);
        EXPECT_TRUE(it != expected.end() && it->second == text) << path << " = \"" << text << "\" is no listed entry";
    }
    if (c.raises.empty()) {
        EXPECT_EQ(installed.size(), expected.size()) << "installed:\n" << Show(installed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hidden, SetupInstalls,
    ::testing::Values(
        ListedCase{"behind a short LZH entry, a parent folder", HiddenBehindShortLzh("../escaped.txt"), ""},
        ListedCase{"behind a short LZH entry, an absolute path", HiddenBehindShortLzh("\\tmp\\x"), ""},
        ListedCase{"behind a short LZH entry, of the same name", HiddenBehindShortLzh("one.bin"), ""},
        ListedCase{"inside an entry of an unknown method with a checksum of 0, of the same name",
                   SameNameHiddenInAnUnknownMethod(), "Bad checksum during expansion -- data may be invalid"}),
    test_support::RowName());

}  // namespace
