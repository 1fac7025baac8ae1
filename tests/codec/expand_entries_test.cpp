// Expanding entries into files over the in-memory file system: which entries are
// written and where, the application's say through OnCheckFile, free space, folders,
// and every way an expansion can fail.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <typeinfo>

#include "archive_builder.h"
#include "codec/errors.h"
#include "runtime/crc32.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// The in-memory file system, with a log of the calls that change it.
class LoggingFileSystem : public runtime::IFileSystem {
public:
    // Public so that tests can seed files, free space and failures directly; calls made on mem
    // leave no line in the log, which therefore holds just what came through the interface.
    runtime::TMemoryFileSystem mem;
    // One line per logged call, in call order, as a verb followed by its arguments, such as "mkdir
    // C:\One". Tests compare whole lines, so changing the wording here breaks them.
    std::vector<std::string> log;

    // Pure queries on names are passed on without a log line, so extra existence checks do not
    // disturb the expected logs.
    bool FileExists(const std::string& p) override { return mem.FileExists(p); }
    bool DirectoryExists(const std::string& p) override { return mem.DirectoryExists(p); }
    // The drive is logged as the number the caller passed: the tests expect 3 for C, 4 for D, 26
    // for Z and 0 when the path names no drive.
    std::int64_t DiskFree(int drive) override {
        log.push_back("free " + std::to_string(drive));
        return mem.DiskFree(drive);
    }
    bool MakeDir(const std::string& p) override {
        log.push_back("mkdir " + p);
        return mem.MakeDir(p);
    }
    bool RemoveDir(const std::string& p) override {
        log.push_back("rmdir " + p);
        return mem.RemoveDir(p);
    }
    std::unique_ptr<runtime::TFileStream> CreateFileStream(const std::string& p) override {
        log.push_back("create " + p);
        return mem.CreateFileStream(p);
    }
    // The line starts with "create" as well, so Only("create") counts both ways of making a file.
    std::unique_ptr<runtime::TFileStream> CreateNewFileStream(const std::string& p) override {
        log.push_back("create new " + p);
        return mem.CreateNewFileStream(p);
    }
    bool IsLink(const std::string& p) override { return mem.IsLink(p); }
    std::unique_ptr<runtime::TFileStream> OpenFileStream(const std::string& p, runtime::FileAccess a,
                                                         runtime::FileShare s) override {
        // Logged before the call is passed on, as in the other methods, so an attempt that fails
        // is in the log too.
        log.push_back("open " + p);
        return mem.OpenFileStream(p, a, s);
    }
    std::int64_t ReadAttributes(const std::string& p) override { return mem.ReadAttributes(p); }
    bool ChangeAttributes(const std::string& p, std::uint32_t a) override {
        char hex[16];
        // Eight hex digits show the full 32-bit value, which is what lets a test see a 16-bit
        // attribute word widened with its sign. Sixteen characters leave room for the digits and
        // the terminator.
        std::snprintf(hex, sizeof hex, "%08X", a);
        log.push_back("attr " + p + " " + hex);
        return mem.ChangeAttributes(p, a);
    }
    bool EraseFile(const std::string& p) override {
        log.push_back("erase " + p);
        return mem.EraseFile(p);
    }
    bool CopyFileTo(const std::string& s, const std::string& t, bool f) override { return mem.CopyFileTo(s, t, f); }
    bool MoveFileTo(const std::string& s, const std::string& t) override { return mem.MoveFileTo(s, t); }
    std::uint32_t LastError() const override { return mem.LastError(); }

    // Returns the log lines that begin with the prefix, in their original order. Searching
    // backwards from position 0 can match nowhere but at the start, so a path that happens to
    // contain the word does not count.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

// A codec on its own empty in-memory disk. Each test, and each row of a loop, builds a new one, so
// files, free space and log lines do not carry over.
struct Expander {
    // The file system and the resources stand before the codec because members are initialised in
    // the order of declaration and the codec is built from both.
    LoggingFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec{fs, resources};

    // The defaults suit most tests: entries go below C:\Out, and missing folders are made. Tests
    // that switch MakeDirectories off and still expect files below C:\Out add that folder
    // themselves.
    Expander() {
        codec.SetTargetPath("C:\\Out");
        codec.MakeDirectories = true;
    }

    // Expands with a selection list (nullptr: none) and returns the list afterwards.
    std::vector<std::string> Expand(const Bytes& archive, const std::vector<std::string>* names) {
        // A new stream for every call, so reading starts at the beginning of the archive. The test
        // that needs one stream across several calls makes its own.
        runtime::TMemoryStream s{archive};
        runtime::TStringList selection;
        if (names != nullptr)
            for (const auto& n : *names) selection.Add(n);
        // A null list asks for every entry, while an empty list is passed on as a selection. The
        // codec rewrites the list it is given: on return it holds the paths written in place of
        // the names asked for.
        codec.ExpandEntries(s, names != nullptr ? &selection : nullptr);
        // With no selection the local list was never handed to the codec, so the result is empty
        // whatever was written; such tests have to look at the disk instead.
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < selection.Count(); ++i) out.push_back(selection[i]);
        return out;
    }
    // Taking a reference lets tests write the selection as a braced list, which the pointer
    // version cannot accept.
    std::vector<std::string> Expand(const Bytes& archive, const std::vector<std::string>& names) {
        return Expand(archive, &names);
    }
    // Reads the contents straight from mem, so checking a file adds no "open" line to the log.
    std::string Text(const std::string& path) {
        return ToText(fs.mem.Contents(path));
    }
};

const Bytes kPlainB = Pattern(20000, 3, 4);  // runs and repeats, more than two buffers

// Three entries that between them use stored data, method 2 and method 1, with one of them in a
// subfolder. The first has attributes and a date of its own, and the second a date, so that a test
// can tell they reach the right file.
Bytes ThreeEntries() {
    EntryToBuild a = Stored("a.txt", "alpha");
    a.attributes = 0x21;
    a.dateTime = 0x52CF5A8F;
    EntryToBuild b = Packed("Sub\\B.bin", kPlainB, 2);
    b.dateTime = 0x3A210000;
    EntryToBuild c = Packed("c.dat", FromText("cccccccccccccccccccc!"), 1);
    return ArchiveBuilder().Header("LZH").Entry(a).Entry(b).Entry(c).Build();
}

TEST(ExpandEntries, WithoutASelectionExpandsEveryEntryInOrder) {
    Expander x;
    std::vector<std::string> seen;
    // The handler gets the path already joined to the target folder and leaves it unchanged here,
    // so recording it shows both the order of the entries and the join.
    x.codec.OnCheckFile = [&](std::string& path, codec::TCProcessMode mode) {
        EXPECT_EQ(mode, codec::TCProcessMode::pmExpand);
        seen.push_back(path);
    };
    x.Expand(ThreeEntries(), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\Out\\a.txt", "C:\\Out\\Sub\\B.bin", "C:\\Out\\c.dat"}));
    EXPECT_EQ(x.Text("C:\\Out\\a.txt"), "alpha");
    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\Sub\\B.bin"), kPlainB);
    EXPECT_EQ(x.Text("C:\\Out\\c.dat"), "cccccccccccccccccccc!");
    const auto* a = x.fs.mem.Find("C:\\Out\\a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->attributes, 0x21u);
    EXPECT_EQ(a->dosDateTime, 0x52CF5A8Fu);
    EXPECT_EQ(x.fs.mem.Find("C:\\Out\\Sub\\B.bin")->dosDateTime, 0x3A210000u);
    // A stream left open by the expansion would show up here as a handle still held.
    EXPECT_EQ(x.fs.mem.OpenHandles(), 0);
}

// Matching ignores case, but the returned path has the spelling stored in the archive. Files()
// reports upper-case paths, which is why the two expectations for the same file look different.
TEST(ExpandEntries, ASelectionInAnotherLetterCaseWritesOnlyThatEntryAndReturnsItsPath) {
    Expander x;
    EXPECT_EQ(x.Expand(ThreeEntries(), {"sub\\b.BIN"}), std::vector<std::string>{"C:\\Out\\Sub\\B.bin"});
    EXPECT_EQ(x.fs.mem.Files(), std::vector<std::string>{"C:\\OUT\\SUB\\B.BIN"});
    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\Sub\\B.bin"), kPlainB);
}

TEST(ExpandEntries, OneEntryAtATimeAsTheSetupDoes) {
    Expander x;
    const Bytes archive = ThreeEntries();
    runtime::TMemoryStream s{archive};
    runtime::TStringList catalogue;
    x.codec.ScanArchive(s, catalogue);
    ASSERT_EQ(catalogue.Count(), 3);
    for (std::int32_t i = 0; i < catalogue.Count(); ++i) {
        // Each call needs a list of its own, because the codec replaces the name in it with the
        // path written.
        runtime::TStringList one;
        one.Add(catalogue[i]);
        x.codec.ExpandEntries(s, &one);  // the stream stands wherever the last call left it
        ASSERT_EQ(one.Count(), 1);
        // The catalogue itself is not changed by the expansion, so its name can still be joined to
        // the target for comparison.
        EXPECT_EQ(one[0], "C:\\Out\\" + catalogue[i]);
    }
    EXPECT_EQ(x.fs.mem.Files().size(), 3u);
    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\Sub\\B.bin"), kPlainB);
    EXPECT_EQ(x.Text("C:\\Out\\c.dat"), "cccccccccccccccccccc!");
}

// "a.txt.bak" begins with the name of a real entry, so a comparison of prefixes instead of whole
// names would write a.txt and fail here.
TEST(ExpandEntries, ASelectionThatNamesNothingWritesNothingAndEndsEmpty) {
    Expander x;
    EXPECT_TRUE(x.Expand(ThreeEntries(), {"nothing.here", "a.txt.bak"}).empty());
    EXPECT_TRUE(x.fs.mem.Files().empty());
    EXPECT_TRUE(x.fs.Only("mkdir").empty());
}

// The target folder is not put in front of such a name. The codec returns and creates "\Abs\x.txt"
// as it stands; it is the in-memory file system that places it on drive C.
TEST(ExpandEntries, ANameWithALeadingBackslashIsUsedAsItStands) {
    Expander x;
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("\\Abs\\x.txt", "abs")).Build();
    EXPECT_EQ(x.Expand(archive, {"\\ABS\\X.TXT"}), std::vector<std::string>{"\\Abs\\x.txt"});
    EXPECT_EQ(x.fs.mem.Files(), std::vector<std::string>{"C:\\ABS\\X.TXT"});
    EXPECT_EQ(x.fs.Only("mkdir"), std::vector<std::string>{"mkdir \\Abs"});
}

// Joining to an empty target must not add a backslash: the result is "rel.txt", not "\rel.txt".
// The file system then resolves the relative name to C:\REL.TXT.
TEST(ExpandEntries, AnEmptyTargetPathWritesRelativeToTheCurrentFolder) {
    Expander x;
    x.codec.SetTargetPath("");
    x.codec.MakeDirectories = false;
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("rel.txt", "r")).Build();
    EXPECT_EQ(x.Expand(archive, {"rel.txt"}), std::vector<std::string>{"rel.txt"});
    EXPECT_EQ(x.fs.mem.Files(), std::vector<std::string>{"C:\\REL.TXT"});
}

// The target is given without a final backslash and the join supplies one. The drive asked for
// free space follows the new target too: 4 for D, although the fixture started with C.
TEST(ExpandEntries, TheTargetPathSetterIsWhatJoinsTheName) {
    Expander x;
    x.codec.SetTargetPath("D:\\Deep\\Target");
    x.fs.mem.AddDrive('D', 1000);
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("n.txt", "n")).Build();
    EXPECT_EQ(x.Expand(archive, {"n.txt"}), std::vector<std::string>{"D:\\Deep\\Target\\n.txt"});
    EXPECT_EQ(x.fs.Only("free"), std::vector<std::string>{"free 4"});
}

// ---- OnCheckFile ----

// Entries of 10, 20 and 30 bytes whose header total is 30: an entry whose size
// counted would stop the loop before the third entry.
Bytes TenTwentyThirty() {
    return ArchiveBuilder()
        .Header("NON", 30)
        .Entry(Stored("a", Bytes(10, 'a')))
        .Entry(Stored("b", Bytes(20, 'b')))
        .Entry(Stored("c", Bytes(30, 'c')))
        .Build();
}

// One answer of the handler and its outcome. The result is the selection after the call, in
// archive order; the files are what the disk lists, in an order of its own, so the "changed path"
// row has the C:\ELSE file first.
struct CheckCase {
    const char* what;
    // Receives the joined path by reference and edits it in place. Clearing it skips the entry, a
    // lone "*" ends the expansion, and other text is taken as the path to write.
    std::function<void(std::string&)> handler;
    std::vector<std::string> result;
    std::vector<std::string> files;
};

using test_support::PrintTo;

class OnCheckFile : public ::testing::TestWithParam<CheckCase> {};

// All three names are selected, so what is written depends on the handler and the running total
// alone. With the path unchanged, a and b add up to 10 + 20 = 30, the total is reached and c is
// left out.
TEST_P(OnCheckFile, DecidesWhereAndWhetherEntriesGo) {
    Expander x;
    x.codec.OnCheckFile = [&](std::string& path, codec::TCProcessMode) { GetParam().handler(path); };
    EXPECT_EQ(x.Expand(TenTwentyThirty(), {"a", "b", "c"}), GetParam().result);
    EXPECT_EQ(x.fs.mem.Files(), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OnCheckFile,
    ::testing::Values(
        CheckCase{"unchanged", [](std::string&) {}, {"C:\\Out\\a", "C:\\Out\\b"}, {"C:\\OUT\\A", "C:\\OUT\\B"}},
        // A skipped entry's size is not counted, so the third entry is still reached.
        CheckCase{"empty skips",
                  [](std::string& p) {
                      // With a skipped, the count after b is 20, still below 30, so c is written
                      // as well. The selection that comes back no longer mentions a.
                      if (p == "C:\\Out\\a") p.clear();
                  },
                  {"C:\\Out\\b", "C:\\Out\\c"},
                  {"C:\\OUT\\B", "C:\\OUT\\C"}},
        CheckCase{"star first ends", [](std::string& p) { p = "*"; }, {}, {}},
        CheckCase{"star second ends",
                  [](std::string& p) {
                      // The entry that gets the star is not written and neither is c, but a,
                      // written before it, stays on the disk and in the returned list.
                      if (p == "C:\\Out\\b") p = "*";
                  },
                  {"C:\\Out\\a"},
                  {"C:\\OUT\\A"}},
        CheckCase{"changed path",
                  [](std::string& p) {
                      // The replacement is used for the file and for the returned path alike. The
                      // entry's size still counts, so the total of 30 is reached after it and c is
                      // not expanded.
                      if (p == "C:\\Out\\b") p = "C:\\Else\\B2";
                  },
                  {"C:\\Out\\a", "C:\\Else\\B2"},
                  {"C:\\ELSE\\B2", "C:\\OUT\\A"}},
        CheckCase{"star among text is a name",
                  [](std::string& p) {
                      // Only a path that is exactly "*" ends the expansion; a star inside a longer
                      // path is an ordinary character to the codec and to the in-memory disk.
                      if (p == "C:\\Out\\a") p = "C:\\Out\\*x";
                  },
                  {"C:\\Out\\*x", "C:\\Out\\b"},
                  {"C:\\OUT\\*X", "C:\\OUT\\B"}}),
    [](const auto& p) {
        // Names of parameterised tests may hold only letters, digits and underscores, so the
        // spaces of the description are replaced.
        std::string n = p.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

// This is the opposite of an entry the handler skips: one that the selection passes over counts as
// if it had been expanded. Treating the two kinds of skip alike would break either this test or
// the "empty skips" row.
TEST(ExpandEntries, ASelectionSkipCountsTheSkippedSizeTowardsTheTotal) {
    Expander x;
    // a (10) and b (20) are passed over and counted: the total 30 is reached before c.
    EXPECT_TRUE(x.Expand(TenTwentyThirty(), {"c"}).empty());
    EXPECT_TRUE(x.fs.mem.Files().empty());
}

// Once the total is reached the walk still makes empty entries (no bytes, no packed
// data): empty files at the end of an archive are not lost. The first entry after the
// total that holds something ends it.
struct AfterTheTotalCase {
    const char* what;
    Bytes archive;
    // The paths expected back in the selection, in archive order.
    std::vector<std::string> written;
};

class AfterTheTotal : public ::testing::TestWithParam<AfterTheTotalCase> {};

// The selection holds every name the archives below use. Names that a given archive lacks simply
// do not come back, so one list serves all rows.
TEST_P(AfterTheTotal, EmptyEntriesAreStillMade) {
    Expander x;
    EXPECT_EQ(x.Expand(GetParam().archive, {"e1", "full", "e2", "more", "e3"}), GetParam().written);
    // The number of files on the disk must match the returned list, so a file written without
    // being reported would fail here.
    EXPECT_EQ(x.fs.mem.Files().size(), GetParam().written.size());
}

EntryToBuild Empty(const std::string& name) { return Stored(name, Bytes{}); }
// The entry claims to expand to nothing while its three data bytes are still in the archive. It
// takes both, no expanded bytes and no packed data, for an entry to count as empty after the
// total.
EntryToBuild NoBytesButPacked(const std::string& name) {
    EntryToBuild e = Stored(name, "abc");
    e.expanded = 0;
    return e;
}

// In the third row the header fixes the total at 2, which "full" reaches. The empty e1 after it is
// still made, "more" holds a byte and ends the walk, and e2 behind it is never reached, although
// it is empty.
INSTANTIATE_TEST_SUITE_P(
    Walks, AfterTheTotal,
    ::testing::Values(
        AfterTheTotalCase{"empty entries after the last byte",
                          ArchiveBuilder().Header().Entry(Empty("e1")).Entry(Stored("full", "12")).Entry(Empty("e2")).Entry(Empty("e3")).Build(),
                          {"C:\\Out\\e1", "C:\\Out\\full", "C:\\Out\\e2", "C:\\Out\\e3"}},
        AfterTheTotalCase{"nothing but empty entries (a total of 0)",
                          ArchiveBuilder().Header().Entry(Empty("e1")).Entry(Empty("e2")).Build(),
                          {"C:\\Out\\e1", "C:\\Out\\e2"}},
        AfterTheTotalCase{"an entry that holds something ends the walk, empty ones after it are not made",
                          ArchiveBuilder().Header("NON", 2).Entry(Stored("full", "12")).Entry(Empty("e1")).Entry(Stored("more", "3"))
                              .Entry(Empty("e2")).Build(),
                          {"C:\\Out\\full", "C:\\Out\\e1"}},
        AfterTheTotalCase{"an entry of no bytes but with packed data ends the walk",
                          ArchiveBuilder().Header("NON", 2).Entry(Stored("full", "12")).Entry(NoBytesButPacked("e1")).Entry(Empty("e2"))
                              .Build(),
                          {"C:\\Out\\full"}}),
    test_support::RowName());

// A total of 0 is reached before the first entry, and that entry holds a byte, so the walk ends at
// once. The scan does not go by the total and lists both names.
TEST(ExpandEntries, ATotalOfZeroExpandsNothingThoughTheCatalogueListsEntries) {
    Expander x;
    const Bytes archive = ArchiveBuilder().Header("NON", 0).Entry(Stored("a", "1")).Entry(Stored("b", "2")).Build();
    runtime::TMemoryStream s{archive};
    runtime::TStringList list;
    x.codec.ScanArchive(s, list);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(x.Expand(archive, {"a", "b"}).empty());
    EXPECT_TRUE(x.fs.mem.Files().empty());
}

// These sizes end quietly, with the selection emptied just as after a successful call that matched
// nothing. 20 is the longest such size; from 21 bytes on the content is examined and garbage
// raises, as the next test shows.
TEST(ExpandEntries, AStreamShorterThanAHeaderExpandsNothingAndEmptiesTheSelection) {
    for (std::size_t size : {0u, 7u, 20u}) {
        Expander x;
        EXPECT_TRUE(x.Expand(Bytes(size, 0x5A), {"a", "b"}).empty()) << size;
        EXPECT_TRUE(x.fs.mem.Files().empty());
    }
}

TEST(ExpandEntries, GarbageOf21To45BytesIsNotAnArchive) {
    for (std::size_t size : {21u, 33u, 45u}) {
        Expander x;
        runtime::TMemoryStream s{Bytes(size, 0x5A)};
        runtime::TStringList selection;
        selection.Add("kept");
        ExpectThrowWithMessage<codec::EInvalidHeader>([&] { x.codec.ExpandEntries(s, &selection); },
                                                      "Can't recognize compressed file header");
        // When the call raises, the caller's list is as it was. An empty list therefore means that
        // nothing was written, never that the call failed.
        ASSERT_EQ(selection.Count(), 1);
        EXPECT_EQ(selection[0], "kept");
        // The same stream is used again after the failed expansion, so the scan has to cope with
        // whatever position that left behind.
        runtime::TStringList catalogue;
        EXPECT_NO_THROW(x.codec.ScanArchive(s, catalogue));  // the catalogue stays silent
    }
}

// ---- Free space ----

TEST(ExpandEntries, AFileThatIsReplacedCountsAsFreeSpace) {
    Expander x;
    x.fs.mem.AddFile("C:\\Out\\big.dat", Bytes(100, 1));
    x.fs.mem.SetFreeSpace('C', 5);
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("big.dat", Bytes(50, 2))).Build();
    EXPECT_EQ(x.Expand(archive, {"big.dat"}), std::vector<std::string>{"C:\\Out\\big.dat"});
    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\big.dat"), Bytes(50, 2));
    EXPECT_EQ(x.fs.mem.DiskFree(3), 55);
}

// Free space that cannot be determined counts as -1 bytes: even an empty entry is refused.
TEST(ExpandEntries, FreeSpaceThatCannotBeDeterminedRefusesEveryEntry) {
    Expander x;
    // An empty entry needs 0 bytes, which is still more than -1, so the first entry already raises
    // and the second is not reached.
    x.fs.mem.SetFreeSpace('C', -1);
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("empty", Bytes{})).Entry(Stored("one", "1")).Build();
    runtime::TMemoryStream s{archive};
    ExpectThrowWithMessage<codec::EInsufficientDiskSpace>([&] { x.codec.ExpandEntries(s, nullptr); },
                                                          "Not enough disk space to expand C:\\Out\\empty");
    EXPECT_TRUE(x.fs.mem.Files().empty());
    // The space check comes before any folder is made, so a refusal leaves no empty folders
    // behind.
    EXPECT_TRUE(x.fs.Only("mkdir").empty());
}

TEST(ExpandEntries, FreeSpaceOfExactlyTheSizeIsEnough) {
    Expander x;
    x.fs.mem.AddFolder("C:\\Out");
    // The boundary case: an entry of 10 bytes with 10 free is accepted and leaves 0. A comparison
    // that also refused equality would fail here.
    x.fs.mem.SetFreeSpace('C', 10);
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("ten", Bytes(10, 't'))).Build();
    EXPECT_EQ(x.Expand(archive, {"ten"}), std::vector<std::string>{"C:\\Out\\ten"});
    EXPECT_EQ(x.fs.mem.DiskFree(3), 0);
}

// Drives are numbered from 1 for A, whatever the case of the letter, so c gives 3 and z gives 26.
// A network path or an empty target has no drive letter, and 0 stands for the current drive.
TEST(ExpandEntries, FreeSpaceIsAskedOfTheDriveThePathNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\x\\", "free 3"}, {"D:\\", "free 4"}, {"z:", "free 26"}, {"\\\\server\\share\\", "free 0"}, {"", "free 0"}};
    for (const auto& [target, asked] : cases) {
        Expander x;
        x.fs.mem.AddDrive('D', 100);
        x.fs.mem.AddDrive('Z', 100);
        x.codec.SetTargetPath(target);
        // With folders not being made, some of these targets, such as c:\x\, do not exist and the
        // file is skipped. The question about free space comes before the attempt to create the
        // file, so it is logged either way.
        x.codec.MakeDirectories = false;
        const Bytes archive = ArchiveBuilder().Header().Entry(Stored("f", "1")).Build();
        x.Expand(archive, nullptr);
        EXPECT_EQ(x.fs.Only("free"), std::vector<std::string>{asked}) << target;
    }
}

// ---- The entry writer's policies ----

// Writes every entry of the archive with one writer, as the setup does, until one raises:
// "name: message", or empty.
std::string WriteEach(Expander& x, codec::TEntryWriter& writer, const Bytes& archive) {
    // The codec is used here just for its expansion settings. Target path, selection, OnCheckFile
    // and the header's total play no part: each entry of the catalogue goes to the writer until
    // one raises.
    runtime::TMemoryStream stream{archive};
    codec::TArchiveReader reader(stream, x.codec.Expansion());
    for (const codec::TArchiveEntry& entry : codec::ReadCatalogue(reader).entries) {
        try {
            // The writer takes a finished path, so the folder has to be joined here.
            writer.Write(reader, entry, "C:\\Out\\" + entry.name);
        } catch (const runtime::Exception& e) {
            // Stops at the first failure and names the entry, which lets a row check both which
            // entry failed and why. Entries after it are not tried.
            return entry.name + ": " + e.Message();
        }
    }
    return {};
}

// With kWriteCountFreeSpace each drive's free space is asked once and counted down by
// what is written, and asked again only when that figure falls short, so that a disk
// without room is still refused; without it, it is asked for every entry.
TEST(EntryWriter, CountingFreeSpaceAsksOnlyWhenItsFigureFallsShort) {
    struct Row {
        const char* what;
        unsigned flags;
        std::int64_t free;
        bool readOnlyInTheWay;  // an existing read-only "c" that the entry would replace
        // Counted over the first writer alone, including the question asked for an entry that is
        // then refused.
        std::size_t asked;      // free-space questions for the four entries
        const char* refused;    // the entry that raised, and what it raised
    };
    // With 300000 bytes free, the counted figure drops by 131072 per file: 168928 after a, 37856
    // after b and below zero after c, so d causes the second question. With 2300 free the figure
    // is used up by each file, so all four entries ask.
    const Row rows[] = {
        {"plenty of room: asked once", codec::kWriteCountFreeSpace, 10000000, false, 1, ""},
        {"not counted: asked for every entry", 0, 10000000, false, 4, ""},
        {"room runs short: asked for each entry, the last refused", codec::kWriteCountFreeSpace, 2300, false, 4,
         "d: Not enough disk space to expand C:\\Out\\d"},
        // Each file counted as 64 KiB more than its 64 KiB parts (its records): 128 KiB for
        // each of the first three, so the figure falls short before "d", which a count of the
        // parts alone would let pass unasked on a disk that may be fuller than it says.
        {"a nearly full disk: asked again once the counted files use it up", codec::kWriteCountFreeSpace, 300000,
         false, 2, ""},
        {"a read-only file in the way still raises", codec::kWriteCountFreeSpace, 10000000, true, 1,
         "c: File access denied"},
    };
    // The last size is chosen against the 2300-byte row: three files of 100 bytes leave 2000, one
    // byte too few for the 2001 of d.
    const Bytes archive = ArchiveBuilder()
                              .Header()
                              .Entry(Stored("a", Bytes(100, 'a')))
                              .Entry(Stored("b", Bytes(100, 'b')))
                              .Entry(Stored("c", Bytes(100, 'c')))
                              .Entry(Stored("d", Bytes(2001, 'd')))
                              .Build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Expander x;
        x.fs.mem.SetFreeSpace('C', row.free);
        x.fs.mem.AddFolder("C:\\Out");
        // Placed where the third entry goes, so a and b are written, c raises and d is not tried.
        // The free space was asked once, for a.
        if (row.readOnlyInTheWay) x.fs.mem.AddFile("C:\\Out\\c", FromText("old"), runtime::kAttrReadOnly);
        codec::TEntryWriter writer(x.fs, codec::kWriteMakeFolders | row.flags);
        EXPECT_EQ(WriteEach(x, writer, archive), row.refused);
        EXPECT_EQ(x.fs.Only("free").size(), row.asked);
        // Another writer asks again.
        codec::TEntryWriter again(x.fs, codec::kWriteMakeFolders | row.flags);
        // A one-byte entry through a new writer must add exactly one question, whatever the first
        // writer had counted. The figure belongs to the writer and is not shared through the file
        // system.
        WriteEach(x, again, ArchiveBuilder().Header().Entry(Stored("e", "e")).Build());
        EXPECT_EQ(x.fs.Only("free").size(), row.asked + 1);
    }
}

// Every file gets its entry's attributes; with kWriteFreshFiles a new file has the
// archive attribute already, so only other values are set.
TEST(EntryWriter, FreshFilesGetOnlyTheAttributesANewFileLacks) {
    struct Row {
        const char* what;
        std::uint16_t attributes;
        // Whether a writer with kWriteFreshFiles still has to set the attributes. Without that
        // flag they are set in every row.
        bool set;
    };
    const Row rows[] = {
        {"archive: as created", 0x20, false},
        {"read-only", 0x21, true},
        {"none at all", 0x00, true},
        {"hidden and system", 0x26, true},
    };
    // Each attribute value is tried both with and without the flag. The final attributes must be
    // the same either way; just the number of calls that set them may differ.
    for (const Row& row : rows) {
        for (const unsigned flags : {0u, static_cast<unsigned>(codec::kWriteFreshFiles)}) {
            SCOPED_TRACE(std::string(row.what) + (flags != 0 ? ", fresh files" : ""));
            Expander x;
            x.fs.mem.SetFreeSpace('C', 100000);
            // These writers are not told to make folders, so the target has to exist beforehand.
            x.fs.mem.AddFolder("C:\\Out");
            EntryToBuild entry = Stored("f", "data");
            entry.attributes = row.attributes;
            codec::TEntryWriter writer(x.fs, flags);
            EXPECT_EQ(WriteEach(x, writer, ArchiveBuilder().Header().Entry(entry).Build()), "");
            EXPECT_EQ(x.fs.mem.ReadAttributes("C:\\Out\\f"), row.attributes);
            // For 0x20 with the flag no call is made, and the check above still reads 0x20 because
            // a new file starts out with it. The other values, including 0, differ from that and
            // need one call.
            EXPECT_EQ(x.fs.Only("attr").size(), row.set || flags == 0 ? 1u : 0u);
        }
    }
}

// ---- The failure table ----

struct Failure {
    const char* what;
    std::function<Bytes()> archive;
    std::function<void(Expander&)> setup;
    std::function<void(Expander&)> raise;  // expands, expecting the failure
    std::function<void(Expander&)> after;  // what is left on the disk
};

// Serves all rows: each archive holds first.txt and one of the other two names. The name that is
// missing from the archive must survive in the list as well, because a failed call leaves the
// selection alone.
const std::vector<std::string> kSelection = {"first.txt", "sub\\dir\\new.dat", "old.dat"};

// An archive with one entry that expands fine and then the entry under test.
std::function<Bytes()> FirstThen(EntryToBuild second) {
    // The entry is captured by value, since the returned function is called long after this one
    // has returned.
    return [second] {
        return ArchiveBuilder().Header("LZH").Entry(Stored("first.txt", "first")).Entry(second).Build();
    };
}

// Builds the "raise" step for one exception type and message. An ASSERT that fails inside the
// returned function leaves just that function, so the test still goes on to check the disk.
template <class E>
std::function<void(Expander&)> Raise(const std::string& message) {
    return [message](Expander& x) {
        // The archive is read back from the in-memory disk, where the test put it. Taking it from
        // mem keeps the log free of an "open" line that the codec did not cause.
        runtime::TMemoryStream s{x.fs.mem.Contents("C:\\archive")};
        runtime::TStringList selection;
        for (const auto& n : kSelection) selection.Add(n);
        ExpectThrowWithMessage<E>([&] { x.codec.ExpandEntries(s, &selection); }, message);
        // Whatever failed, the selection keeps what it held.
        ASSERT_EQ(selection.Count(), static_cast<std::int32_t>(kSelection.size()));
        for (std::size_t i = 0; i < kSelection.size(); ++i) EXPECT_EQ(selection[static_cast<std::int32_t>(i)], kSelection[i]);
        // The file being written when the failure struck must have been closed during the
        // unwinding.
        EXPECT_EQ(x.fs.mem.OpenHandles(), 0);
    };
}

// The rows pass the sum of the data plus 7 as the checksum, and expect the entry to be refused
// both without a key and with a key of 8.
EntryToBuild Locked(EntryToBuild e, std::uint32_t checksum) {
    e.lockFlag = 1;
    e.checksum = checksum;
    return e;
}

// Changes both sizes but not the data. Claiming 10 bytes for the three of "abc", as the last entry
// of the archive, makes reading run past the end of the stream.
EntryToBuild WithStoredSize(EntryToBuild e, std::int32_t size) {
    e.compressed = size;
    e.expanded = size;
    return e;
}

// Changes the claimed size alone, so the data still expands to its real length. A claim of 10
// passes a space check that the true 3000 bytes would not.
EntryToBuild WithExpanded(EntryToBuild e, std::int32_t size) {
    e.expanded = size;
    return e;
}

// The entry must already have a checksum, as there is no value to add 1 to otherwise. The
// attributes are set so that the test can see they are applied even though the checksum then
// fails.
EntryToBuild BadSum(EntryToBuild e) {
    e.checksum = *e.checksum + 1;
    e.attributes = 0x21;
    return e;
}

// Its length matters to the space rows: with 2999 bytes free the 3000 do not fit, and with 100
// free they overrun the disk in the middle of writing.
const Bytes kNewData = Pattern(3000, 9, 3);

class ExpandFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(ExpandFailures, RaiseAndLeaveTheDiskAsDescribed) {
    Expander x;
    // Added before setup runs, so a row that sets the free space afterwards fixes the figure with
    // the archive already on the disk.
    x.fs.mem.AddFile("C:\\archive", GetParam().archive());
    GetParam().setup(x);
    GetParam().raise(x);
    EXPECT_EQ(x.Text("C:\\Out\\first.txt"), "first");  // files written earlier in the call stay
    GetParam().after(x);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpandFailures,
    ::testing::Values(
        Failure{"not enough space", FirstThen(Packed("sub\\dir\\new.dat", kNewData, 2)),
                [](Expander& x) { x.fs.mem.SetFreeSpace('C', 2999); },
                Raise<codec::EInsufficientDiskSpace>("Not enough disk space to expand C:\\Out\\sub\\dir\\new.dat"),
                [](Expander& x) {
                    // Neither the file nor its folders were made.
                    EXPECT_EQ(x.fs.mem.Files(), (std::vector<std::string>{"C:\\ARCHIVE", "C:\\OUT\\FIRST.TXT"}));
                    EXPECT_FALSE(x.fs.mem.DirectoryExists("C:\\Out\\sub"));
                    // The one creation is that of first.txt; the refused entry never got as far as
                    // creating its file.
                    EXPECT_EQ(x.fs.Only("create").size(), 1u);
                }},
        Failure{"existing file read-only", FirstThen(Stored("old.dat", "new")),
                [](Expander& x) { x.fs.mem.AddFile("C:\\Out\\old.dat", FromText("old"), runtime::kAttrReadOnly); },
                Raise<runtime::EInOutError>("File access denied"),
                [](Expander& x) { EXPECT_EQ(x.Text("C:\\Out\\old.dat"), "old"); }},
        Failure{"existing file in use", FirstThen(Stored("old.dat", "new")),
                [](Expander& x) {
                    x.fs.mem.AddFile("C:\\Out\\old.dat", FromText("old"));
                    // The expected message is the one FreeSpaceFor raises for a file held open
                    // elsewhere, and the old contents must still be there afterwards.
                    x.fs.mem.SetLockedByOtherProcess("C:\\Out\\old.dat", true);
                },
                Raise<runtime::EInOutError>("File in use by another process"),
                [](Expander& x) { EXPECT_EQ(x.Text("C:\\Out\\old.dat"), "old"); }},
        Failure{"folder cannot be made", FirstThen(Stored("sub\\dir\\new.dat", "new")),
                [](Expander& x) { x.fs.mem.FailMakeDirOf("C:\\Out\\sub\\dir"); },
                Raise<runtime::EInOutError>("File access denied"),
                [](Expander& x) {
                    // Folders are made from the top down, and those already made are not removed
                    // when a deeper one fails.
                    EXPECT_TRUE(x.fs.mem.DirectoryExists("C:\\Out\\sub"));
                    EXPECT_FALSE(x.fs.mem.FileExists("C:\\Out\\sub\\dir\\new.dat"));
                }},
        Failure{"file cannot be created", FirstThen(Stored("old.dat", "new")),
                [](Expander& x) {
                    // This has to be switched on for the failure to surface. With it off, an entry
                    // whose file cannot be created is passed over without an exception.
                    x.codec.ExceptionOnFileError = true;
                    x.fs.mem.FailCreateOf("C:\\Out\\old.dat");
                },
                Raise<runtime::EFCreateError>("Cannot create file \"C:\\Out\\old.dat\""),
                [](Expander& x) { EXPECT_FALSE(x.fs.mem.FileExists("C:\\Out\\old.dat")); }},
        Failure{"folder missing without MakeDirectories", FirstThen(Stored("sub\\dir\\new.dat", "new")),
                [](Expander& x) {
                    x.codec.ExceptionOnFileError = true;
                    x.codec.MakeDirectories = false;
                    // With MakeDirectories off nobody would make the target folder, and first.txt
                    // has to be written successfully before the entry under test.
                    x.fs.mem.AddFolder("C:\\Out");
                },
                Raise<runtime::EFCreateError>("Cannot create file \"C:\\Out\\sub\\dir\\new.dat\""),
                [](Expander& x) { EXPECT_FALSE(x.fs.mem.DirectoryExists("C:\\Out\\sub")); }},
        // A locked entry without a key is refused before anything is touched: the file it
        // would replace stays as it was and no new file is made.
        Failure{"locked without key", FirstThen(Locked(Packed("old.dat", kNewData, 2), SumOf(kNewData) + 7)),
                [](Expander& x) { x.fs.mem.AddFile("C:\\Out\\old.dat", FromText("old")); },
                Raise<codec::EInvalidKey>("File locked -- valid key required"),
                [](Expander& x) {
                    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\old.dat"), FromText("old"));
                    EXPECT_TRUE(x.fs.Only("erase").empty());
                    // Together with the missing "erase" line this shows that the lock is checked
                    // before the old file is replaced, not merely that the old contents are back
                    // afterwards.
                    EXPECT_EQ(x.fs.Only("create").size(), 1u);  // the first entry's only
                }},
        Failure{"locked with a wrong key", FirstThen(Locked(Packed("sub\\dir\\new.dat", kNewData, 2), SumOf(kNewData) + 7)),
                [](Expander& x) { x.codec.Key = 8; },
                Raise<codec::EInvalidKey>("File locked -- valid key required"),
                [](Expander& x) { EXPECT_FALSE(x.fs.mem.FileExists("C:\\Out\\sub\\dir\\new.dat")); }},
        // A bad checksum keeps the file as written, with its attributes but not its date.
        Failure{"bad checksum", FirstThen(BadSum(Packed("sub\\dir\\new.dat", kNewData, 2))), [](Expander&) {},
                Raise<codec::EBadChecksum>("Bad checksum during expansion -- data may be invalid"),
                [](Expander& x) {
                    const auto* f = x.fs.mem.Find("C:\\Out\\sub\\dir\\new.dat");
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(f->data, kNewData);
                    EXPECT_EQ(f->attributes, 0x21u);
                    EXPECT_EQ(f->dosDateTime, 0u);
                }},
        Failure{"stored data cut short", FirstThen(WithStoredSize(Stored("old.dat", "abc"), 10)), [](Expander&) {},
                Raise<runtime::EReadError>("Stream read error"),
                [](Expander& x) {
                    // The incomplete file is left in place rather than removed; that its date was
                    // not set is the trace that the entry did not finish.
                    const auto* f = x.fs.mem.Find("C:\\Out\\old.dat");
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(f->dosDateTime, 0u);
                }},
        // The entry claims less than it expands to, and the disk fills up.
        Failure{"disk full while writing", FirstThen(WithExpanded(Packed("old.dat", kNewData, 1), 10)),
                [](Expander& x) { x.fs.mem.SetFreeSpace('C', 100); }, Raise<runtime::EWriteError>("Stream write error"),
                [](Expander& x) { EXPECT_TRUE(x.fs.mem.FileExists("C:\\Out\\old.dat")); }}),
    [](const auto& p) {
        std::string n = p.param.what;
        // Hyphens are replaced as well, since descriptions such as "existing file read-only"
        // contain them and test names may not.
        for (char& c : n)
            if (c == ' ' || c == '-') c = '_';
        return n;
    });

// The counterpart of the "file cannot be created" row, with ExceptionOnFileError left at its
// default. The entry is treated like one the handler skipped: it drops out of the returned list
// and the walk goes on.
TEST(ExpandEntries, WithoutExceptionOnFileErrorAFileThatCannotBeCreatedIsSkipped) {
    Expander x;
    x.fs.mem.FailCreateOf("C:\\Out\\a");
    // The skipped entry's size does not count: c is still reached although the total is 30.
    EXPECT_EQ(x.Expand(TenTwentyThirty(), {"a", "b", "c"}), (std::vector<std::string>{"C:\\Out\\b", "C:\\Out\\c"}));
    EXPECT_EQ(x.fs.mem.Contents("C:\\Out\\c"), Bytes(30, 'c'));
}

// The missing folder shows itself as a file that cannot be created, so the entry is skipped and
// the next one is still written. No attempt to make the folder may appear in the log.
TEST(ExpandEntries, WithoutMakeDirectoriesAMissingFolderSkipsTheEntry) {
    Expander x;
    x.codec.MakeDirectories = false;
    x.fs.mem.AddFolder("C:\\Out");
    const Bytes archive = ArchiveBuilder()
                              .Header()
                              .Entry(Stored("missing\\a", "a"))
                              .Entry(Stored("b", "b"))
                              .Build();
    EXPECT_EQ(x.Expand(archive, nullptr), std::vector<std::string>{});  // no selection list: nothing to return
    EXPECT_EQ(x.fs.mem.Files(), std::vector<std::string>{"C:\\OUT\\B"});
    EXPECT_TRUE(x.fs.Only("mkdir").empty());
}

TEST(ExpandEntries, AttributesAreWidenedWithTheirSign) {
    Expander x;
    EntryToBuild e = Stored("a", "1");
    // The top bit of the 16-bit value is set, so as a signed number it is negative and widening it
    // fills the upper half with ones: 0x8021 becomes 0xFFFF8021.
    e.attributes = 0x8021;
    x.Expand(ArchiveBuilder().Header().Entry(e).Build(), nullptr);
    EXPECT_EQ(x.fs.Only("attr"), std::vector<std::string>{"attr C:\\Out\\a FFFF8021"});
}

// ---- ForceDirs ----

TEST(ForceDirs, MakesMissingLevelsFromTheTopDown) {
    Expander x;
    x.codec.ForceDirs("C:\\One\\Two\\");
    EXPECT_EQ(x.fs.Only("mkdir"), (std::vector<std::string>{"mkdir C:\\One", "mkdir C:\\One\\Two"}));
    EXPECT_TRUE(x.fs.mem.DirectoryExists("C:\\One\\Two"));
    // Cleared so that the next expectation sees the second call alone.
    x.fs.log.clear();
    x.codec.ForceDirs("C:\\One\\Two\\Three");
    EXPECT_EQ(x.fs.Only("mkdir"), std::vector<std::string>{"mkdir C:\\One\\Two\\Three"});
}

// The rows separate a drive's root from names of similar length: "C:" and "ab" both have two
// characters, but only the second is a folder to make.
TEST(ForceDirs, MakesEveryFolderButADrivesRoot) {
    struct Row {
        const char* folder;
        std::vector<std::string> made;
        const char* what;
    };
    const std::vector<Row> rows = {
        {"", {}, "nothing named"},
        {"C:", {}, "a drive's root"},
        {"x:\\", {}, "a drive's root with its backslash"},
        {"\\", {}, "the current drive's root"},
        {"q", {"mkdir q"}, "a relative folder of one letter"},
        {"ab", {"mkdir ab"}, "a relative folder of two letters"},
        {"ab\\", {"mkdir ab"}, "the same with a backslash"},
        {"ab\\cde", {"mkdir ab", "mkdir ab\\cde"}, "below a folder of two letters"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Expander x;
        EXPECT_NO_THROW(x.codec.ForceDirs(row.folder));
        EXPECT_EQ(x.fs.Only("mkdir"), row.made);
    }
}

// The name ends like a drive but is no drive's root, so walking up to its parent has to stop on a
// name that no longer gets shorter. It is made as a single folder.
TEST(ForceDirs, ANameEndingInAColonDoesNotLoopForever) {
    Expander x;
    EXPECT_NO_THROW(x.codec.ForceDirs("abc:"));
    EXPECT_EQ(x.fs.Only("mkdir"), std::vector<std::string>{"mkdir abc:"});
}

// The failure at the upper level ends the call: no attempt is made at C:\One\Two.
TEST(ForceDirs, AFolderThatCannotBeMadeRaisesThePlatformError) {
    Expander x;
    x.fs.mem.FailMakeDirOf("C:\\One");
    ExpectThrowWithMessage<runtime::EInOutError>([&] { x.codec.ForceDirs("C:\\One\\Two"); }, "File access denied");
    EXPECT_EQ(x.fs.Only("mkdir"), std::vector<std::string>{"mkdir C:\\One"});
}

// ---- FreeSpaceFor ----

TEST(FreeSpaceFor, AddsTheSizeOfAnExistingFile) {
    Expander x;
    x.fs.mem.SetFreeSpace('C', 1000);
    x.fs.mem.AddFile("C:\\f", Bytes(234, 0));
    EXPECT_EQ(x.codec.FreeSpaceFor("c:\\F"), 1234);
    EXPECT_EQ(x.codec.FreeSpaceFor("C:\\g"), 1000);
    // The file held open while its size is determined has to be closed again, or replacing it
    // afterwards would find it in use.
    EXPECT_EQ(x.fs.mem.OpenHandles(), 0);
}

TEST(FreeSpaceFor, AFileHeldOpenByAnotherHandleRaises) {
    Expander x;
    x.fs.mem.AddFile("C:\\f", Bytes(10, 0));
    // The handle shares nothing and stays open until the end of the test, so the codec's own
    // attempt to open the file is refused.
    const auto other = x.fs.mem.OpenFileStream("C:\\f", runtime::FileAccess::Read, runtime::FileShare::None);
    ASSERT_NE(other, nullptr);
    ExpectThrowWithMessage<runtime::EInOutError>([&] { x.codec.FreeSpaceFor("C:\\f"); }, "File in use by another process");
}

// ---- Hostile sizes ----

struct Hostile {
    const char* what;
    std::int32_t compressed;
    std::int32_t expanded;
    std::uint8_t method;
};

class HostileSizes : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileSizes, NeverSeekBackAndEveryLoopEnds) {
    const Hostile& h = GetParam();
    // Built with no data, after which the header fields are overwritten, so every non-zero size is
    // a false claim. The archive's total of 1000 is far above what the two valid entries hold, so
    // it does not end the walk before "after" can be met.
    EntryToBuild bad = Stored("bad", Bytes{});
    bad.method = h.method;
    bad.compressed = h.compressed;
    bad.expanded = h.expanded;
    bad.checksum = 0;
    // A valid entry after the hostile one, which a backwards seek would meet again.
    const Bytes archive = ArchiveBuilder()
                              .Header("LZH", 1000)
                              .Entry(Stored("before", "b"))
                              .Entry(bad)
                              .Entry(Stored("after", "a"))
                              .Build();
    for (bool scan : {true, false}) {
        Expander x;
        // Ample for the valid entries, yet far below INT32_MAX, so the huge expanded size meets
        // the space check.
        x.fs.mem.SetFreeSpace('C', 100000);
        // Counts the moves towards the start of the stream. A negative size that was added to the
        // position unchecked would show up here.
        RecordingStream s{archive};
        if (scan) {
            runtime::TStringList list;
            x.codec.ScanArchive(s, list);
            // "before" and the hostile entry are listed in any case. "after" may be lost when the
            // claimed size leads past the end, but a fourth name would mean that an entry had been
            // read twice.
            EXPECT_GE(list.Count(), 2) << "scan";
            EXPECT_LE(list.Count(), 3) << "scan";
        } else {
            // These three exceptions are acceptable outcomes, as is none at all. Anything else
            // escapes and fails the test.
            try {
                x.codec.ExpandEntries(s, nullptr);
            } catch (const codec::EBadChecksum&) {
                // an entry expanded from nothing may not match its checksum
            } catch (const codec::EInsufficientDiskSpace&) {
                // a huge size is refused before anything is written
            } catch (const runtime::EReadError&) {
                // stored data that claims more than the stream holds
            }
            EXPECT_EQ(x.Text("C:\\Out\\before"), "b");
        }
        EXPECT_EQ(s.backwardMoves, 0) << (scan ? "scan" : "expand");
    }
}

// INT32_MIN has a row of its own for each size because it has no positive counterpart in 32 bits,
// so code that negates a size goes wrong there and not at -1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HostileSizes,
    ::testing::Values(Hostile{"compressed_minus_one", -1, 0, 0}, Hostile{"compressed_minus_entry", -52, 0, 0},
                      Hostile{"compressed_min", INT32_MIN, 0, 0}, Hostile{"compressed_min_rle", INT32_MIN, 5, 1},
                      Hostile{"compressed_negative_lzh", -30, 40, 2}, Hostile{"expanded_negative", 0, -1, 0},
                      Hostile{"expanded_min_lzh", 0, INT32_MIN, 2}, Hostile{"both_negative", -5, -5, 2},
                      Hostile{"expanded_huge_lzh", 0, INT32_MAX, 2}, Hostile{"compressed_huge", INT32_MAX, 0, 0}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace

namespace {

// With kWriteDigest the writer tells what it put into each file: whether it created it,
// and the CRC-32 and count of the bytes written, as they went out. When the entry fails
// part way, what the file holds; when the file is never made, nothing.
TEST(EntryWriter, DigestOfTheBytesWritten) {
    struct Row {
        const char* what;
        EntryToBuild entry;
        std::function<void(Expander&)> setup;
        bool raises;
        bool created;
    };
    const Bytes large = Pattern(50000, 11, 9);
    // Damaged in the checksum alone: all of the data is expanded and written before the mismatch
    // is noticed, so the digest has to cover the complete file.
    EntryToBuild damaged = Packed("bad.bin", large, 2);
    damaged.checksum = *damaged.checksum + 1;
    EntryToBuild locked = Stored("locked.txt", "secret");
    locked.lockFlag = 1;
    // For rows whose outcome depends on the entry and not on the state of the disk.
    const auto none = [](Expander&) {};
    const Row rows[] = {
        {"stored", Stored("a.txt", "alpha"), none, false, true},
        {"empty", Stored("empty.txt", Bytes{}), none, false, true},
        {"run-length", Packed("r.bin", Pattern(3000, 5, 3), 1), none, false, true},
        {"LZH over many blocks", Packed("Sub\\l.bin", large, 2), none, false, true},
        {"a bad checksum: what was written", damaged, none, true, true},
        {"a file that cannot be created", Stored("a.txt", "alpha"),
         [](Expander& x) { x.fs.mem.FailCreateOf("C:\\Out\\a.txt"); }, false, false},
        {"a locked entry without a key", locked, none, true, false},
        {"no room", Stored("a.txt", "alpha"), [](Expander& x) { x.fs.mem.SetFreeSpace('C', 2); }, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Expander x;
        x.fs.mem.AddFolder("C:\\Out");
        codec::TEntryWriter writer(x.fs, codec::kWriteMakeFolders | codec::kWriteDigest);
        // A digest of an earlier entry is not left over.
        EXPECT_EQ(WriteEach(x, writer, ArchiveBuilder().Header().Entry(Stored("before.txt", "before")).Build()), "");
        // Runs after the earlier entry has been written, so that the limits set here hit only the
        // entry of the row. In the last row 2 free bytes are too few for the 5 of "alpha".
        row.setup(x);
        // WriteEach returns an empty string when nothing was raised. A file that cannot be created
        // is no exception here: the writer returns normally and just the digest tells.
        EXPECT_EQ(WriteEach(x, writer, ArchiveBuilder().Header("LZH").Entry(row.entry).Build()).empty(), !row.raises);
        const codec::TWriteDigest& digest = writer.Digest();
        EXPECT_EQ(digest.created, row.created);
        // The digest is compared with what the disk holds, not with what the entry should contain,
        // so the same checks fit entries that failed. Where no file was made, this is empty and
        // the digest has to be that of no bytes.
        const Bytes held = x.fs.mem.Contents("C:\\Out\\" + row.entry.name);
        EXPECT_EQ(digest.size, static_cast<std::int64_t>(held.size()));
        EXPECT_EQ(digest.crc, runtime::Crc32(held.data(), held.size()));
    }
    // Without the flag only the creation is told.
    Expander x;
    x.fs.mem.AddFolder("C:\\Out");
    codec::TEntryWriter writer(x.fs, 0);
    EXPECT_EQ(WriteEach(x, writer, ArchiveBuilder().Header().Entry(Stored("a.txt", "alpha")).Build()), "");
    EXPECT_TRUE(writer.Digest().created);
    // The file holds five bytes, so a size of 0 shows that nothing was counted without
    // kWriteDigest.
    EXPECT_EQ(writer.Digest().size, 0);
}

}  // namespace
