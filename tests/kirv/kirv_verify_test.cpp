// kirv verify in process, over the in-memory file system: a folder compared with the
// entries of an archive, each difference one line, and the exit status that tells a
// difference from an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive_builder.h"
#include "kirv_in_memory.h"
#include "tests/support/test_names.h"
#include "tools/kirv/platform.h"

namespace {

using namespace codec_test;

const Bytes kGuide = Pattern(30000, 5, 7);

Bytes Installation() {
    return ArchiveBuilder()
        .Header("LZH")
        .Entry(Stored("readme.txt", "readme"))
        .Entry(Packed("Help\\guide.txt", kGuide, codec::kMethodLzh))
        .Entry(Packed("QUILLON.EXE", Pattern(5000, 9, 256), codec::kMethodRle))
        .Build();
}

// The files as the archive installs them.
void Installed(runtime::TMemoryFileSystem& fs) {
    fs.AddFile("C:\\Target\\readme.txt", FromText("readme"));
    fs.AddFile("C:\\Target\\Help\\guide.txt", kGuide);
    fs.AddFile("C:\\Target\\QUILLON.EXE", Pattern(5000, 9, 256));
}

// A host path below the folder, as verify shows it.
std::string Host(const std::string& path) { return kirv::platform::NativePath(path); }

struct VerifyRow {
    const char* what;
    std::function<void(runtime::TMemoryFileSystem&)> change;  // after Installed
    std::vector<std::string> options;
    std::vector<std::string> names;
    std::string printed;
    int status;
    std::string reported = {};  // an error it says (status 2), or none
    std::function<Bytes()> archive = Installation;
    std::string folder = kTargetFolder;  // DIR
};

using test_support::PrintTo;

class KirvVerify : public ::testing::TestWithParam<VerifyRow> {};

TEST_P(KirvVerify, PrintsEachDifferenceAndTellsItByItsStatus) {
    const VerifyRow& row = GetParam();
    KirvInMemory k;
    k.folder = row.folder;
    Installed(k.fs);
    if (row.change) row.change(k.fs);
    EXPECT_EQ(k.Verify(row.archive(), row.options, row.names), row.printed) << k.AllErrors();
    EXPECT_EQ(k.status, row.status) << k.AllErrors();
    if (row.reported.empty()) EXPECT_TRUE(k.errors.empty()) << k.AllErrors();
    else EXPECT_TRUE(k.Reported(row.reported)) << "\"" << row.reported << "\" not in\n" << k.AllErrors();
    EXPECT_EQ(k.fs.OpenHandles(), 0);
}

void Replace(runtime::TMemoryFileSystem& fs, const std::string& path, Bytes bytes) {
    fs.EraseFile(path);
    fs.AddFile(path, std::move(bytes));
}

Bytes GuideWith(std::size_t at) {
    Bytes b = kGuide;
    b[at] = static_cast<std::uint8_t>(b[at] ^ 1);
    return b;
}

std::vector<VerifyRow> Rows() {
    return {
        {"the folder as installed", nullptr, {}, {}, "", 0},
        {"a file missing", [](auto& fs) { fs.EraseFile("C:\\Target\\Help\\guide.txt"); }, {}, {},
         "missing: Help\\guide.txt\n", 1},
        {"a folder where the file was", [](auto& fs) {
             fs.EraseFile("C:\\Target\\readme.txt");
             fs.AddFolder("C:\\Target\\readme.txt");
         }, {}, {}, "missing: readme.txt\n", 1},
        {"a file of another size", [](auto& fs) { Replace(fs, "C:\\Target\\readme.txt", FromText("readme!")); }, {}, {},
         "size: readme.txt (7 bytes, the entry 6)\n", 1},
        {"an empty file", [](auto& fs) { Replace(fs, "C:\\Target\\readme.txt", {}); }, {}, {},
         "size: readme.txt (0 bytes, the entry 6)\n", 1},
        {"a byte changed in the first block", [](auto& fs) { Replace(fs, "C:\\Target\\Help\\guide.txt", GuideWith(0)); },
         {}, {}, "changed: Help\\guide.txt\n", 1},
        {"a byte changed in the last", [](auto& fs) { Replace(fs, "C:\\Target\\Help\\guide.txt", GuideWith(29999)); },
         {}, {}, "changed: Help\\guide.txt\n", 1},
        {"a stored entry's last byte", [](auto& fs) { Replace(fs, "C:\\Target\\readme.txt", FromText("readmE")); }, {}, {},
         "changed: readme.txt\n", 1},
        {"every kind at once, in archive order", [](auto& fs) {
             Replace(fs, "C:\\Target\\readme.txt", FromText("readme!"));
             fs.EraseFile("C:\\Target\\Help\\guide.txt");
             Replace(fs, "C:\\Target\\QUILLON.EXE", Pattern(5000, 10, 256));
         }, {}, {}, "size: readme.txt (7 bytes, the entry 6)\nmissing: Help\\guide.txt\nchanged: QUILLON.EXE\n", 1},
        {"a file no entry names, without --extra", [](auto& fs) { fs.AddFile("C:\\Target\\notes.txt", FromText("n")); },
         {}, {}, "", 0},
        {"with --extra, at the top and in a folder, after the entries' lines", [](auto& fs) {
             fs.AddFile("C:\\Target\\notes.txt", FromText("n"));
             fs.AddFile("C:\\Target\\Help\\Old\\x.txt", FromText("x"));
             fs.EraseFile("C:\\Target\\readme.txt");
         }, {"--extra"}, {},
         "missing: readme.txt\nextra: " + Host("HELP\\OLD\\X.TXT") + "\nextra: NOTES.TXT\n", 1},
        {"--extra and an empty folder: no file, no line", [](auto& fs) { fs.AddFolder("C:\\Target\\Empty"); },
         {"--extra"}, {}, "", 0},
        {"NAME patterns compare those entries only", [](auto& fs) {
             Replace(fs, "C:\\Target\\readme.txt", FromText("readme!"));
             fs.EraseFile("C:\\Target\\Help\\guide.txt");
             fs.AddFile("C:\\Target\\notes.txt", FromText("n"));
             fs.AddFile("C:\\Target\\Help\\new.txt", FromText("n"));
         }, {"--extra"}, {"HELP"}, "missing: Help\\guide.txt\nextra: " + Host("HELP\\NEW.TXT") + "\n", 1},
        {"a pattern that selects nothing is an error", nullptr, {}, {"nothing.txt"}, "", 2,
         "nothing.txt: not in the archive (no entry matches)"},
        {"the folder missing", nullptr, {}, {}, "", 2, "C:\\Nowhere: no such folder", Installation, "C:\\Nowhere"},
        {"a damaged entry whose bytes are the file's is an error, not a difference", nullptr, {}, {}, "", 2,
         "QUILLON.EXE: Bad checksum during expansion",
         [] {
             EntryToBuild e = Packed("QUILLON.EXE", Pattern(5000, 9, 256), codec::kMethodRle);
             *e.checksum += 1;
             return ArchiveBuilder().Header("RLE").Entry(Stored("readme.txt", "readme")).Entry(e).Build();
         }},
        {"a locked entry without its key", nullptr, {}, {}, "", 2, "readme.txt: File locked -- valid key required",
         [] {
             EntryToBuild e = Stored("readme.txt", "readme");
             e.lockFlag = 1;
             *e.checksum = SumOf(FromText("readme")) + 7;
             return ArchiveBuilder().Header().Entry(e).Build();
         }},
        {"a locked entry with its key", nullptr, {"--key", "7"}, {}, "", 0, {},
         [] {
             EntryToBuild e = Stored("readme.txt", "readme");
             e.lockFlag = 1;
             e.checksum = SumOf(FromText("readme")) + 7;
             return ArchiveBuilder().Header().Entry(e).Build();
         }},
        {"an entry whose name leaves the folder is an error", nullptr, {}, {}, "", 2, "not verified, it would lie outside",
         [] { return ArchiveBuilder().Header().Entry(Stored("..\\readme.txt", "readme")).Build(); }},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, KirvVerify, ::testing::ValuesIn(Rows()), test_support::RowName());

}  // namespace
