// Faults while kirv extracts, over the in-memory file system: the disk filling up,
// no room, a file in the way that is read-only, in use or a folder, a folder that
// cannot be made, a file that cannot be created, and entries that turn out bad only
// once they are written. Each gives a clear message, leaves no handle and no
// temporary file behind and loses no user data: a file that an entry would replace
// keeps its contents unless the entry checked out. Symbolic links (or junctions) that
// someone planted below the target folder are neither followed nor replaced: one in an
// entry's path or at its name is refused by name and stays as it was, one at a
// temporary name is passed over; the target folder itself may be a link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "archive_builder.h"
#include "kirv_in_memory.h"
#include "tests/support/test_names.h"
#include "tools/kirv/platform.h"

namespace {

using namespace codec_test;
using Files = std::map<std::string, std::string>;

const Bytes kNew = Pattern(20000, 17, 5);

struct FaultRow {
    const char* what;
    std::function<Bytes()> archive;
    std::function<void(runtime::TMemoryFileSystem&)> setup;
    std::int32_t key;
    int status;
    std::vector<std::string> reported;
    Files after;  // every file afterwards (besides the archive)
    std::map<std::string, std::int64_t> attributes = {};  // of some of them afterwards
};

using test_support::PrintTo;

class KirvFaults : public ::testing::TestWithParam<FaultRow> {};

void ExpectClearAndNothingLost(const FaultRow& row, unsigned jobs) {
    KirvInMemory k;
    k.jobs = jobs;
    row.setup(k.fs);
    const auto links = k.fs.Links();
    EXPECT_EQ(k.Extract(row.archive(), row.key), row.status) << k.AllErrors();
    for (const std::string& text : row.reported) EXPECT_TRUE(k.Reported(text)) << "\"" << text << "\" not in\n" << k.AllErrors();
    if (row.reported.empty()) {
        EXPECT_TRUE(k.errors.empty()) << k.AllErrors();
    }
    EXPECT_EQ(k.fs.OpenHandles(), 0);
    Files got = k.Files();
    for (auto& [path, text] : got)
        if (text.size() > 40) text = "<" + std::to_string(text.size()) + " bytes>";
    EXPECT_EQ(got, row.after) << k.AllErrors();
    for (const auto& [path, attributes] : row.attributes) EXPECT_EQ(k.fs.ReadAttributes(path), attributes) << path;
    EXPECT_EQ(k.fs.Links(), links);
}

// With -j 4 (entries expanded on workers) as with -j 1.
TEST_P(KirvFaults, GiveAClearMessageAndLoseNothing) {
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE("-j " + std::to_string(jobs));
        ExpectClearAndNothingLost(GetParam(), jobs);
    }
}

std::string Big() { return "<" + std::to_string(kNew.size()) + " bytes>"; }

Bytes TwoEntries(EntryToBuild first) {
    return ArchiveBuilder().Header("LZH").Entry(first).Entry(Stored("c.txt", "charlie")).Build();
}

EntryToBuild NewBig() { return Packed("big.bin", kNew, codec::kMethodLzh); }

void OldBig(runtime::TMemoryFileSystem& fs) { fs.AddFile("C:\\Target\\big.bin", FromText("old contents")); }

// Stored entries, each holding "data of " + its name.
std::function<Bytes()> StoredEntries(std::vector<std::string> names) {
    return [names] {
        ArchiveBuilder archive;
        archive.Header();
        for (const std::string& name : names) archive.Entry(Stored(name, "data of " + name));
        return archive.Build();
    };
}

// What lies outside the target folder, for links to lead to.
const char* const kKeep = "C:\\OUTSIDE\\KEEP.TXT";
void Outside(runtime::TMemoryFileSystem& fs) { fs.AddFile(kKeep, FromText("outside")); }
// That, and a link planted at `link` that leads to `target`.
std::function<void(runtime::TMemoryFileSystem&)> Planted(std::string link, std::string target) {
    return [link, target](runtime::TMemoryFileSystem& fs) {
        Outside(fs);
        fs.AddLink(link, target);
    };
}

std::vector<FaultRow> Rows() {
    const std::string c = "C:\\TARGET\\C.TXT";
    return {
        {"the disk fills up while writing", [] { return TwoEntries(NewBig()); },
         [](runtime::TMemoryFileSystem& fs) {
             OldBig(fs);
             fs.FailWritesAfter(5000);
         },
         0, 1, {"big.bin: Stream write error", "c.txt: Stream write error"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}}},
        {"no room for the entry", [] { return TwoEntries(NewBig()); },
         [](runtime::TMemoryFileSystem& fs) {
             OldBig(fs);
             fs.SetFreeSpace('C', 19999);
         },
         0, 1, {"big.bin: Not enough disk space to expand " + kirv::platform::NativePath("C:\\TARGET\\big.bin")},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}}},
        {"an existing file that is read-only is replaced", [] { return TwoEntries(NewBig()); },
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFile("C:\\Target\\big.bin", FromText("old contents"), runtime::kAttrReadOnly);
         },
         0, 0, {}, {{"C:\\TARGET\\BIG.BIN", Big()}, {c, "charlie"}}},
        {"an existing file in use", [] { return TwoEntries(NewBig()); },
         [](runtime::TMemoryFileSystem& fs) {
             OldBig(fs);
             fs.SetLockedByOtherProcess("C:\\Target\\big.bin", true);
         },
         0, 1, {"big.bin: the file of this name cannot be replaced; it is left as it was"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}}},
        {"a read-only entry over a read-only file in use",
         [] {
             EntryToBuild e = NewBig();
             e.attributes = runtime::kAttrReadOnly | runtime::kAttrArchive;
             return TwoEntries(e);
         },
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFile("C:\\Target\\big.bin", FromText("old contents"), runtime::kAttrReadOnly);
             fs.SetLockedByOtherProcess("C:\\Target\\big.bin", true);
         },
         0, 1, {"big.bin: the file of this name cannot be replaced; it is left as it was"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}},
         {{"C:\\Target\\big.bin", runtime::kAttrReadOnly}}},
        {"a folder where the file goes", [] { return TwoEntries(NewBig()); },
         [](runtime::TMemoryFileSystem& fs) { fs.AddFolder("C:\\Target\\big.bin"); }, 0, 1,
         {"big.bin: the file of this name cannot be replaced"}, {{c, "charlie"}}},
        {"a folder that cannot be made", [] { return TwoEntries(Stored("sub\\x.txt", "x")); },
         [](runtime::TMemoryFileSystem& fs) { fs.FailMakeDirOf("C:\\Target\\sub"); }, 0, 1,
         {"sub\\x.txt: File access denied"}, {{c, "charlie"}}},
        {"a file where a folder goes", [] { return TwoEntries(Stored("sub\\x.txt", "x")); },
         [](runtime::TMemoryFileSystem& fs) { fs.AddFile("C:\\Target\\sub", FromText("a file")); }, 0, 1,
         {"sub\\x.txt: A file or folder of that name is in the way"}, {{"C:\\TARGET\\SUB", "a file"}, {c, "charlie"}}},
        {"the target folder is a file", [] { return TwoEntries(Stored("sub\\x.txt", "x")); },
         [](runtime::TMemoryFileSystem& fs) { fs.AddFile("C:\\Target", FromText("a file")); }, 0, 1,
         {kirv::platform::NativePath("C:\\TARGET") + ": not a folder (-C names the folder to extract under)"},
         {{"C:\\TARGET", "a file"}}},
        {"a file that cannot be created", [] { return TwoEntries(Stored("a.txt", "new")); },
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFile("C:\\Target\\a.txt", FromText("old"));
             fs.FailCreateOf("C:\\Target\\kirv77-1.tmp");
         },
         // The path as the host writes its paths, with the reason.
         0, 1, {"a.txt: " + kirv::platform::NativePath("C:\\TARGET\\a.txt") + ": cannot create the file: Permission denied"},
         {{"C:\\TARGET\\A.TXT", "old"}, {c, "charlie"}}},
        {"a bad checksum over an existing file",
         [] {
             EntryToBuild e = NewBig();
             *e.checksum += 1;
             return TwoEntries(e);
         },
         OldBig, 0, 1, {"big.bin: Bad checksum during expansion -- data may be invalid"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}}},
        {"a stored entry with a bad checksum over an existing file",
         [] {
             EntryToBuild e = Stored("big.bin", "new contents");
             e.checksum = 1;
             return TwoEntries(e);
         },
         OldBig, 0, 1, {"big.bin: Bad checksum during expansion -- data may be invalid"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}}},
        {"a locked entry and a wrong key over an existing file",
         [] {
             EntryToBuild e = NewBig();
             e.lockFlag = 1;
             *e.checksum += 7;
             return TwoEntries(e);
         },
         OldBig, 5, 1, {"big.bin: File locked -- valid key required"},
         {{"C:\\TARGET\\BIG.BIN", "old contents"}, {c, "charlie"}}},
        {"a locked entry and its key", [] {
             EntryToBuild e = NewBig();
             e.lockFlag = 1;
             *e.checksum += 7;
             return TwoEntries(e);
         },
         OldBig, 7, 0, {}, {{"C:\\TARGET\\BIG.BIN", Big()}, {c, "charlie"}}},
        {"a link to a folder outside, in the entry's path", StoredEntries({"link\\evil.txt", "c.txt"}),
         Planted("C:\\Target\\link", "C:\\Outside"),
         0, 1, {"link\\evil.txt: not extracted: C:\\TARGET\\link is a symbolic link or junction"},
         {{kKeep, "outside"}, {c, "data of c.txt"}}},
        {"a link deeper in the path, below a real folder", StoredEntries({"sub\\link\\deep\\evil.txt"}),
         Planted("C:\\Target\\sub\\link", "C:\\Outside"),
         0, 1, {"sub\\link\\deep\\evil.txt: not extracted: C:\\TARGET\\sub\\link is a symbolic link or junction"},
         {{kKeep, "outside"}}},
        {"a link in the path that leads back inside the target", StoredEntries({"alias\\a.txt"}),
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFolder("C:\\Target\\real");
             fs.AddLink("C:\\Target\\alias", "C:\\Target\\real");
         },
         0, 1, {"alias\\a.txt: not extracted: C:\\TARGET\\alias is a symbolic link or junction"}, {}},
        {"a link at the entry's name, to a file outside", StoredEntries({"keep.txt", "c.txt"}),
         Planted("C:\\Target\\keep.txt", kKeep),
         0, 1, {"keep.txt: not extracted: C:\\TARGET\\keep.txt is a symbolic link or junction"},
         {{kKeep, "outside"}, {c, "data of c.txt"}}},
        {"a dangling link at the entry's name", StoredEntries({"new.txt"}),
         Planted("C:\\Target\\new.txt", "C:\\Outside\\new.txt"),
         0, 1, {"new.txt: not extracted: C:\\TARGET\\new.txt is a symbolic link or junction"}, {{kKeep, "outside"}}},
        {"dangling links at the temporary names are passed over", StoredEntries({"a.txt", "sub\\b.txt"}),
         [](runtime::TMemoryFileSystem& fs) {
             Outside(fs);
             for (const char* n : {"1", "2", "3"})
                 fs.AddLink(std::string("C:\\Target\\kirv77-") + n + ".tmp", std::string("C:\\Outside\\planted") + n);
             fs.AddLink("C:\\Target\\sub\\kirv77-5.tmp", "C:\\Outside\\planted5");
         },
         0, 0, {},
         {{kKeep, "outside"}, {"C:\\TARGET\\A.TXT", "data of a.txt"}, {"C:\\TARGET\\SUB\\B.TXT", "data of sub\\b.txt"}}},
        {"the target folder itself is a link: it is followed", StoredEntries({"sub\\a.txt"}),
         [](runtime::TMemoryFileSystem& fs) {
             fs.AddFolder("C:\\Real");
             fs.AddLink("C:\\Target", "C:\\Real");
         },
         0, 0, {}, {{"C:\\REAL\\SUB\\A.TXT", "data of sub\\a.txt"}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, KirvFaults, ::testing::ValuesIn(Rows()), test_support::RowName());

// The file that an entry replaces is put in place whole: the extracted bytes, the
// entry's date and attributes, under the final name, and nothing else is left.
TEST(KirvExtract, AReplacedFileGetsTheEntrysBytesDateAndAttributes) {
    KirvInMemory k;
    OldBig(k.fs);
    EntryToBuild e = NewBig();
    e.attributes = 0x21;
    e.dateTime = 0x3A210000;
    EXPECT_EQ(k.Extract(TwoEntries(e)), 0) << k.AllErrors();
    const auto* f = k.fs.Find("C:\\Target\\big.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data, kNew);
    EXPECT_EQ(f->attributes, 0x21u);
    EXPECT_EQ(f->dosDateTime, 0x3A210000u);
    EXPECT_EQ(k.fs.Files(), (std::vector<std::string>{"C:\\IN.KIRV", "C:\\TARGET\\BIG.BIN", "C:\\TARGET\\C.TXT"}));
}

// A folder below the target swapped for a link to a folder outside at the start of any
// one of the calls that extract makes, as another process may swap the two at any
// moment: nothing outside is written or replaced, and no temporary file or handle is
// left, whether the entries are expanded here or on workers.
TEST(KirvExtract, AFolderSwappedForALinkAtAnyMomentLeadsNowhereOutside) {
    const Bytes archive = ArchiveBuilder()
                              .Header("LZH")
                              .Entry(Stored("d\\a.txt", "alpha"))
                              .Entry(Stored("d\\e\\b.txt", "bravo"))
                              .Entry(Stored("d\\c.txt", "charlie"))
                              .Build();
    const auto prepare = [](KirvInMemory& k, unsigned jobs) {
        k.jobs = jobs;
        k.fs.AddFolder("C:\\Target\\d");
        k.fs.AddFile("C:\\Outside\\a.txt", FromText("outside"));
        k.fs.AddFile("C:\\Outside\\c.txt", FromText("outside"));
        k.fs.AddFolder("C:\\Outside\\e");
    };
    const Files outside = {{"C:\\OUTSIDE\\A.TXT", "outside"}, {"C:\\OUTSIDE\\C.TXT", "outside"}};
    for (const unsigned jobs : {1u, 4u}) {
        KirvInMemory unswapped;
        prepare(unswapped, jobs);
        const long before = unswapped.fs.Calls();
        ASSERT_EQ(unswapped.Extract(archive), 0) << unswapped.AllErrors();
        const long calls = unswapped.fs.Calls() - before;
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE("-j " + std::to_string(jobs) + ", swapped at call " + std::to_string(at) + " of " +
                         std::to_string(calls));
            KirvInMemory k;
            prepare(k, jobs);
            k.fs.SwapForLinkAt(at, "C:\\Target\\d", "C:\\Outside");
            k.Extract(archive);
            Files landed;
            for (const auto& [path, text] : k.Files()) {
                EXPECT_EQ(path.find(".TMP"), std::string::npos) << "temporary file left: " << path;
                if (path.rfind("C:\\OUTSIDE\\", 0) == 0) landed[path] = text;
            }
            EXPECT_EQ(landed, outside) << k.AllErrors();
            EXPECT_EQ(k.fs.OpenHandles(), 0);
        }
    }
}

}  // namespace
