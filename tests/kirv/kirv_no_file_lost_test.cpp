// No file lost between kirv create and a Windows folder: names that Windows folds
// together (or cannot hold) are refused, each one said, before anything is packed;
// empty files are placed so that a walk ending at the archive's total still reaches
// them; and kirv extract writes the empty entries that come after the last byte.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "kirv_in_memory.h"
#include "tools/kirv/gather.h"
#include "tests/support/test_names.h"

namespace {

using namespace codec_test;

// Fills in the name and the size and leaves the other fields of TInputFile at their defaults. The
// order of the argument is kept, and the tests rest on it: it decides which of two clashing names
// counts as the earlier one, and where an empty file stands before the reordering.
std::vector<kirv::TInputFile> Inputs(const std::vector<std::pair<std::string, std::int64_t>>& namesAndSizes) {
    std::vector<kirv::TInputFile> files;
    for (const auto& [name, size] : namesAndSizes) {
        kirv::TInputFile f;
        f.name = name;
        f.size = size;
        files.push_back(f);
    }
    return files;
}

using test_support::RowName;

// ---- names that create refuses ----

struct NamesRow {
    const char* what;
    std::vector<std::string> names;  // in the order gathered
    std::vector<std::string> said;   // the messages, in order
};

using test_support::PrintTo;

class CreateRefuses : public ::testing::TestWithParam<NamesRow> {};

TEST_P(CreateRefuses, EveryNameThatWouldBeLostOnWindows) {
    std::vector<std::pair<std::string, std::int64_t>> named;
    // Size 1 for each name, so that no row here depends on how empty files are treated.
    for (const std::string& n : GetParam().names) named.emplace_back(n, 1);
    // Whole lists are compared, so a message too many, a missing one or a different order fails
    // the row. A row with an empty list states that its names are accepted together.
    EXPECT_EQ(kirv::NameProblems(Inputs(named)), GetParam().said);
}

// The name gathered later is the one refused, and the message points back to the earlier one: for
// "a", "B", "A", "b" that gives A against a, then b against B. With folders the earlier name is
// the first that used the other spelling, so SUB\deep\c.txt is reported against Sub\a.txt and not
// against sub\b.txt.
std::string Folds(const std::string& name, const std::string& earlier) {
    return name + ": cannot be packed: Windows folds its name together with that of " + earlier +
           " (a file or folder name there is the same in any letter case and without trailing dots and spaces)";
}

// Takes no second name, since the refusal depends on this name alone. The part at fault may be a
// folder: d.\g is refused for its "d.", though the file name g is fine.
std::string Trailing(const std::string& name) {
    return name + ": cannot be packed: a part of the name ends in a dot or a blank, which Windows drops from file names";
}

// The clash between a file and a folder is tried in both orders: x is a file before X\y needs it
// as a folder, and z\w needs a folder before Z comes as a file. Take care with the \x escapes when
// adding names: C++ reads hex digits as far as they go, so a letter from a to f or a digit right
// after \xE9 would become part of the escape. The rows here follow it with a dot, a backslash or
// the end of the string.
INSTANTIATE_TEST_SUITE_P(
    Rows, CreateRefuses,
    ::testing::Values(
        NamesRow{"names that differ only in letter case", {"A.TXT", "a.txt", "b.txt"}, {Folds("a.txt", "A.TXT")}},
        // Windows drops them, so such a name is refused whether or not another name is its own.
        NamesRow{"trailing dots and spaces", {"x", "x ", "x.", "x. .", "x.y", "notes.", "Docs\\notes."},
                 {Trailing("x "), Trailing("x."), Trailing("x. ."), Trailing("notes."), Trailing("Docs\\notes.")}},
        NamesRow{"Windows-1252 letters that differ only in letter case",
                 {"caf\xE9.txt", "CAF\xC9.txt", "\xE4", "\xC4", "\x9A", "\x8A", "\xFF", "\x9F", "\x9C\\a", "\x8C\\b"},
                 {Folds("CAF\xC9.txt", "caf\xE9.txt"), Folds("\xC4", "\xE4"), Folds("\x8A", "\x9A"), Folds("\x9F", "\xFF"),
                  Folds("\x8C\\b", "\x9C\\a")}},
        // Neither ÷ and ×, nor ß and SS, nor µ and M are one letter in two cases.
        NamesRow{"Windows-1252 characters that stay apart", {"\xF7", "\xD7", "\xDF", "SS", "\xB5", "M", "\xE9", "E"}, {}},
        // Each such name is said, not only the first pair.
        NamesRow{"several pairs", {"a", "B", "A", "b"}, {Folds("A", "a"), Folds("b", "B")}},
        NamesRow{"folders that differ in letter case", {"Sub\\a.txt", "sub\\b.txt", "SUB\\deep\\c.txt"},
                 {Folds("sub\\b.txt", "Sub\\a.txt"), Folds("SUB\\deep\\c.txt", "Sub\\a.txt")}},
        NamesRow{"a folder with a trailing dot", {"d\\f", "d.\\g"}, {Trailing("d.\\g")}},
        NamesRow{"a file where another name needs a folder", {"x", "X\\y", "z\\w", "Z"},
                 {Folds("X\\y", "x"), Folds("Z", "z\\w")}},
        NamesRow{"names Windows cannot hold",
                 {"CON", "ok.txt", "sub\\lpt1.log", "what?.txt"},
                 {"CON: cannot be packed: the name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)",
                  "sub\\lpt1.log: cannot be packed: the name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)",
                  "what?.txt: cannot be packed: the name holds a control byte or one of < > : \" | ? *, which Windows "
                  "file names cannot hold"}},
        NamesRow{"names that stay apart", {"a.txt", "a.txt.bak", "a", "a b", "ab", "sub\\a", "sub2\\A", ".profile"}, {}}),
    RowName());

// ---- where create puts empty files ----

struct OrderRow {
    const char* what;
    // Name and size in the order gathered; a size of 0 marks an empty file.
    std::vector<std::pair<std::string, std::int64_t>> gathered;
    std::vector<std::string> packed;
};

class CreateOrders : public ::testing::TestWithParam<OrderRow> {};

TEST_P(CreateOrders, NoEmptyFileAfterTheLastByte) {
    // A copy, because OrderForTheWalk rearranges the list in place and the test parameter is
    // const.
    std::vector<kirv::TInputFile> files = Inputs(GetParam().gathered);
    kirv::OrderForTheWalk(files);
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    EXPECT_EQ(names, GetParam().packed);
}

// In the first row d is the last file with contents. The sizes add up to 8, which is reached at
// the end of d, so a walk that stops there would miss e and f. They move to just before d and keep
// their order between themselves; a, b and c stay where they were, c being ahead of d already.
INSTANTIATE_TEST_SUITE_P(
    Rows, CreateOrders,
    ::testing::Values(
        OrderRow{"empty files at the end go before the last one that holds something",
                 {{"a", 0}, {"b", 5}, {"c", 0}, {"d", 3}, {"e", 0}, {"f", 0}},
                 {"a", "b", "c", "e", "f", "d"}},
        OrderRow{"no empty file at the end keeps the order", {{"a", 0}, {"b", 5}}, {"a", "b"}},
        OrderRow{"nothing but empty files keeps the order", {{"b", 0}, {"a", 0}}, {"b", "a"}}),
    RowName());

// ---- kirv extract and empty entries ----

struct EmptyRow {
    const char* what;
    Bytes archive;
    // What must exist afterwards, by upper-case path. An empty file is a key with an empty text,
    // so a file that was not created differs from one that was created empty.
    std::map<std::string, std::string> files;
};

class ExtractMakes : public ::testing::TestWithParam<EmptyRow> {};

TEST_P(ExtractMakes, EmptyEntriesAfterTheLastByte) {
    KirvInMemory k;
    EXPECT_EQ(k.Extract(GetParam().archive), 0) << k.AllErrors();
    EXPECT_EQ(k.Files(), GetParam().files);
}

// In the second row the contents add up to 0 bytes, so the total is reached before the first
// entry; both files must still be made.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractMakes,
    ::testing::Values(
        EmptyRow{"empty entries after the last byte",
                 ArchiveBuilder().Header().Entry(Stored("a.txt", "alpha")).Entry(Stored("e1", "")).Entry(Stored("sub\\e2", "")).Build(),
                 {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\E1", ""}, {"C:\\TARGET\\SUB\\E2", ""}}},
        EmptyRow{"nothing but empty entries",
                 ArchiveBuilder().Header("LZH").Entry(Stored("e1", "")).Entry(Stored("e2", "")).Build(),
                 {{"C:\\TARGET\\E1", ""}, {"C:\\TARGET\\E2", ""}}}),
    RowName());

// ---- kirv extract into a new relative folder ----

struct FolderRow {
    const char* what;
    // Passed to -C as it stands, without a drive or a leading backslash.
    const char* folder;
    // The full key of the one file expected, which shows the folder was made below C:\.
    const char* written;
};

class ExtractInto : public ::testing::TestWithParam<FolderRow> {};

// A target folder of one or two letters is a folder to make, not a drive's root.
TEST_P(ExtractInto, ANewRelativeFolderOfAnyLength) {
    KirvInMemory k;
    k.folder = GetParam().folder;
    EXPECT_EQ(k.Extract(ArchiveBuilder().Header().Entry(Stored("a.txt", "alpha")).Build()), 0) << k.AllErrors();
    EXPECT_EQ(k.Files(), (std::map<std::string, std::string>{{GetParam().written, "alpha"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractInto,
    ::testing::Values(FolderRow{"one letter", "q", "C:\\Q\\A.TXT"}, FolderRow{"two letters", "ab", "C:\\AB\\A.TXT"},
                      FolderRow{"below two letters", "ab\\cde", "C:\\AB\\CDE\\A.TXT"},
                      FolderRow{"three letters, as before", "abc", "C:\\ABC\\A.TXT"}),
    RowName());

// ---- kirv extract and files that exist ----

struct ExistingRow {
    const char* what;
    kirv::TExisting existing;
    // Exit status of the whole run: 1 as soon as one file was refused, 0 when -k left it alone.
    int status;
    const char* a;  // what A.TXT holds afterwards
    bool reported;
};

class ExtractOver : public ::testing::TestWithParam<ExistingRow> {};

TEST_P(ExtractOver, AnExistingFileOnlyWhenAsked) {
    KirvInMemory k;
    k.existing = GetParam().existing;
    // Must be there before Extract runs. The archive holds b.txt after a.txt, and B.TXT is
    // expected in each row, so a refused a.txt must not end the run early.
    k.fs.AddFile("C:\\TARGET\\A.TXT", FromText("old"));
    EXPECT_EQ(k.Extract(ArchiveBuilder().Header().Entry(Stored("a.txt", "new")).Entry(Stored("b.txt", "bee")).Build()),
              GetParam().status)
        << k.AllErrors();
    EXPECT_EQ(k.Files(), (std::map<std::string, std::string>{{"C:\\TARGET\\A.TXT", GetParam().a},
                                                             {"C:\\TARGET\\B.TXT", "bee"}}));
    // Compared with a bool rather than just expected, so that -k and -f must also stay silent
    // about the file.
    EXPECT_EQ(k.Reported("a.txt: not extracted: a file of that name exists (-f replaces it, -k keeps it)"),
              GetParam().reported)
        << k.AllErrors();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractOver,
    ::testing::Values(
        ExistingRow{"without -f or -k the file is refused by name and stays", kirv::TExisting::Refuse, 1, "old", true},
        ExistingRow{"-k keeps it and goes on", kirv::TExisting::Keep, 0, "old", false},
        ExistingRow{"-f replaces it", kirv::TExisting::Replace, 0, "new", false}),
    RowName());

// ---- kirv extract with names and patterns ----

TEST(ExtractSelects, NamesPatternsAndFolders) {
    const Bytes archive = ArchiveBuilder()
                              .Header()
                              .Entry(Stored("docs\\a.txt", "a"))
                              .Entry(Stored("docs\\b.md", "b"))
                              .Entry(Stored("docs\\sub\\c.txt", "c"))
                              .Entry(Stored("readme.txt", "r"))
                              .Build();
    struct Row {
        const char* what;
        std::vector<std::string> names;
        int status;
        std::vector<std::string> written;
    };
    const Row rows[] = {
        {"a pattern in a folder", {"docs/*.txt"}, 0, {"C:\\TARGET\\DOCS\\A.TXT"}},
        {"a folder",
         {"DOCS"},
         0,
         {"C:\\TARGET\\DOCS\\A.TXT", "C:\\TARGET\\DOCS\\B.MD", "C:\\TARGET\\DOCS\\SUB\\C.TXT"}},
        {"a name and a pattern", {"readme.txt", "*/sub/*"}, 0, {"C:\\TARGET\\DOCS\\SUB\\C.TXT", "C:\\TARGET\\README.TXT"}},
        {"a pattern that selects nothing is an error", {"*.exe", "readme.txt"}, 1, {"C:\\TARGET\\README.TXT"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new file system for each row, or files and errors of the row before would be counted
        // again.
        KirvInMemory k;
        EXPECT_EQ(k.Extract(archive, 0, row.names), row.status) << k.AllErrors();
        std::vector<std::string> written;
        for (const auto& [path, text] : k.Files()) written.push_back(path);
        EXPECT_EQ(written, row.written);
        // Holds because the one row with status 1 is the one that asks for *.exe. A further
        // failing row with another pattern needs its own expected message.
        EXPECT_EQ(k.Reported("*.exe: not in the archive (no entry matches)"), row.status == 1) << k.AllErrors();
    }
}

// ---- kirv extract and entries that expand past their size ----

TEST(ExtractRefuses, OutputPastTheExpandedSize) {
    const Bytes runs(5000, 'r');  // packs to a few run codes
    struct Row {
        const char* what;
        EntryToBuild entry;
        bool refused;
    };
    EntryToBuild rleShort = Packed("rle.txt", runs, codec::kMethodRle);
    // The entry is built from all 5000 bytes first and the size changed afterwards, so the packed
    // data still expands to 5000 while the header claims 10.
    rleShort.expanded = 10;
    // Within the allowance of an LZH decoder's last match, which is LZH's alone.
    EntryToBuild rleForty = Packed("forty.txt", runs, codec::kMethodRle);
    // 5000 - 40 = 4960 claimed.
    rleForty.expanded = static_cast<std::int32_t>(runs.size()) - 40;
    EntryToBuild storedShort = Stored("stored.txt", "twelve bytes");
    // The text is 12 bytes long, so 7 go past the claim.
    storedShort.expanded = 5;
    // The last two rows are the counterpart: their size is left at the true 5000, and they must be
    // extracted without the message.
    const Row rows[] = {
        {"an RLE entry claiming 10 bytes that unpacks to 5000", rleShort, true},
        {"an RLE entry that unpacks to 40 bytes more than it claims, its sum theirs", rleForty, true},
        {"a stored entry claiming 5 of its 12 bytes", storedShort, true},
        {"an LZH entry of its own size", Packed("lzh.txt", runs, codec::kMethodLzh), false},
        {"an RLE entry of its own size", Packed("fine.txt", runs, codec::kMethodRle), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KirvInMemory k;
        EXPECT_EQ(k.Extract(ArchiveBuilder().Header().Entry(row.entry).Build()) != 0, row.refused) << k.AllErrors();
        EXPECT_EQ(k.Reported("damaged entry: it expands to more than the expanded size its header gives"), row.refused)
            << k.AllErrors();
        // A refused entry leaves no file at all, not even the part that fits the claimed size; an
        // accepted one must leave its file.
        EXPECT_EQ(k.Files().empty(), row.refused);
        // Checked in both outcomes, as the refusal ends the work on an entry midway and must still
        // close what it opened.
        EXPECT_EQ(k.fs.OpenHandles(), 0);
    }
}

}  // namespace
