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

#include "archive_builder.h"
#include "kirv_in_memory.h"

namespace {

using namespace codec_test;
using Files = std::map<std::string, std::string>;

// A file of the user's in the target folder before every run; no row may touch it.
constexpr const char* kUserFile = "C:\\TARGET\\KEEP.TXT";
// Compared in full after each run, so a row that overwrites, truncates or removes the file fails.
constexpr const char* kUserData = "the user's own file";

// One archive with two sets of expectations, because the library and kirv extract are meant to
// differ on the same bytes. For a name such as ..\evil.txt the library's files include
// C:\EVIL.TXT, while kirv's hold only the good entry and the refusal is looked for among the
// reported lines.
struct HostileRow {
    const char* what;
    Bytes archive;
    // Through the library, with the setup's settings.
    int listed;                 // entries ScanArchive lists
    std::string libraryRaises;  // the message ExpandEntries ends with; empty: none
    // Where names repeat, the library lets the last entry win: in the duplicates row SAME.TXT ends
    // up as "three".
    Files libraryFiles;         // every file afterwards, besides the archive and the user's ("?": any content)
    // Through kirv extract.
    std::vector<std::string> reported;  // each appears in some error line
    // Where names repeat, the first entry stays and later ones are refused, so the same row
    // expects "one" here.
    Files kirvFiles;
};

void PrintTo(const HostileRow& r, std::ostream* os) { *os << r.what; }

// Cuts each content to 40 characters, since some rows write thousands of bytes and would swamp the
// failure message.
std::string Show(const Files& files) {
    std::string out;
    for (const auto& [path, text] : files) out += "  " + path + " = \"" + text.substr(0, 40) + "\"\n";
    return out;
}

// The same paths with the same contents; an expected content of "?" stands for any.
bool SameFiles(const Files& got, const Files& expected) {
    // With equal counts, finding each expected path also proves that there is no extra one, so the
    // loop below need only go one way.
    if (got.size() != expected.size()) return false;
    for (const auto& [path, text] : expected) {
        const auto it = got.find(path);
        if (it == got.end() || (text != "?" && it->second != text)) return false;
    }
    return true;
}

// Checks the user's file and then takes it out of the copy, so that the rows list only what the
// archive wrote. It uses EXPECT rather than ASSERT, so the comparison of the remaining files still
// runs and shows what else went wrong.
Files WithoutUserFile(Files files) {
    const auto it = files.find(kUserFile);
    EXPECT_TRUE(it != files.end() && it->second == kUserData) << "the user's file was touched";
    if (it != files.end()) files.erase(it);
    return files;
}

class HostileArchives : public ::testing::TestWithParam<HostileRow> {};

// Each half builds its own file system, so nothing the library writes can be seen by kirv or get
// in its way. The library half scans, expands and then compares the count, the message and the
// files; the kirv half does the whole extraction in one call and checks the reported lines as
// well.
TEST_P(HostileArchives, TheLibraryKeepsItsBehaviourAndKirvWritesOnlyWhatIsSafe) {
    const HostileRow& row = GetParam();
    {
        SCOPED_TRACE("library");
        CodecFixture f;
        f.fs.AddFile(kUserFile, FromText(kUserData));
        f.codec.MakeDirectories = true;
        // File errors are not raised as exceptions, which is why the row with an empty name and
        // "dir\" expects no message and still gets a.txt. Damaged data does raise: other rows
        // expect "Stream read error" or "Bad checksum" with this same setting.
        f.codec.ExceptionOnFileError = false;
        f.codec.SetTargetPath("C:\\Target");
        runtime::TMemoryStream stream{row.archive};
        runtime::TStringList list;
        f.codec.ScanArchive(stream, list);
        // Counted apart from the files written, because the two can differ: with the total size
        // too small, both entries are listed but only a.txt is expanded.
        EXPECT_EQ(list.Count(), row.listed);
        std::string raised;
        try {
            f.codec.ExpandEntries(stream, nullptr);
        } catch (const runtime::Exception& e) {
            // Stays empty when nothing is raised, which is what an empty libraryRaises stands for.
            // The files are compared either way, since entries before the failing one have already
            // been written.
            raised = e.Message();
        }
        EXPECT_EQ(raised, row.libraryRaises);
        // Checked after a raised error too, so a handle left open when expansion is broken off
        // fails the row.
        EXPECT_EQ(f.fs.OpenHandles(), 0);
        Files files;
        for (const std::string& path : f.fs.Files()) {
            const Bytes b = f.fs.Contents(path);
            files[path] = std::string(b.begin(), b.end());
        }
        const Files got = WithoutUserFile(files);
        EXPECT_TRUE(SameFiles(got, row.libraryFiles)) << "written:\n" << Show(got);
    }
    {
        SCOPED_TRACE("kirv extract");
        KirvInMemory k;
        k.fs.AddFile(kUserFile, FromText(kUserData));
        // Status 1 is required in every row, even where all the files come out: with a total size
        // that is too large, both are written and the mismatch alone makes the run fail.
        EXPECT_EQ(k.Extract(row.archive), 1) << k.AllErrors();
        // Looks for a fragment in any error line, so a row may quote just the part that matters.
        // Lines beyond the quoted ones do not fail the test.
        for (const std::string& text : row.reported) EXPECT_TRUE(k.Reported(text)) << "\"" << text << "\" not in\n" << k.AllErrors();
        EXPECT_EQ(k.fs.OpenHandles(), 0);
        const Files got = WithoutUserFile(k.Files());
        EXPECT_TRUE(SameFiles(got, row.kirvFiles)) << "written:\n" << Show(got) << "reported:\n" << k.AllErrors();
        // Independent of the row's own list, so a path outside the target fails even if someone
        // enters it in kirvFiles by mistake. Calling rfind with position 0 can match only at the
        // start, which makes it a prefix test.
        for (const auto& [path, text] : got) EXPECT_EQ(path.rfind("C:\\TARGET\\", 0), 0u) << path << " is outside the target";
    }
}

// ---- the rows ----

const std::string kText = [] {
    const Bytes b = Pattern(6000, 21, 6);
    std::string s(b.begin(), b.end());
    // Shifts each byte up by the code of 'a', so 0 becomes 'a' and 1 becomes 'b'.
    for (char& c : s) c = static_cast<char>('a' + c);
    return s;
}();

// The two sound entries the rows are built around, each five bytes long. A total size of 5 is
// therefore reached by a.txt alone and leaves b.txt beyond it.
EntrySpec A() { return Stored("a.txt", "alpha"); }
EntrySpec B() { return Stored("b.txt", "bravo"); }
// The outcome when a.txt is the only entry to come out, shared by both halves of many rows.
const Files kA = {{"C:\\TARGET\\A.TXT", "alpha"}};
const Files kAB = {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\B.TXT", "bravo"}};

// Takes a finished entry by value and alters the copy, so a row can falsify single header fields
// after Stored or Packed has filled in the rest.
EntrySpec With(EntrySpec e, const std::function<void(EntrySpec&)>& change) {
    change(e);
    return e;
}

// keep must not exceed the size of the archive, since resize would then pad it with zero bytes
// instead of cutting it.
Bytes Prefix(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

// drop must not exceed the size: the subtraction is unsigned and would wrap round to a huge
// length.
Bytes Cut(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// Passes total on to the header, so a row can state one that its entries do not add up to, such as
// 5 for two entries of five bytes.
Bytes Archive(std::initializer_list<EntrySpec> entries, std::optional<std::int32_t> total = std::nullopt) {
    ArchiveBuilder builder;
    builder.Header("NON", total);
    for (const EntrySpec& e : entries) builder.Entry(e);
    return builder.Build();
}

// Must stay below kText, because objects at namespace scope are initialised in the order they are
// defined within a file and this one is packed from that text.
const Bytes kTextLzh = Archive({A(), Packed("l.txt", FromText(kText), codec::kMethodLzh)});

// Each row gives the label, the archive, the library's count, message and files, then kirv's
// reported fragments and files. The sound a.txt stands first in the rows about damaged data, to
// show that what came before survives, and last in the rows about escaping names, to show that
// extraction goes on after a refusal. Limits are tested from both sides: a name of 260 characters
// is refused and one of 259 is written, and COM10 and console.txt must pass although COM1 and CON
// do not.
std::vector<HostileRow> Rows() {
    const std::string dev = "not extracted: the name is a device name";
    // Ends before the list of characters, so the rows do not depend on its wording. The tab in a
    // refused name is expected as \x09 in the message.
    const std::string chars = "not extracted: the name holds a control byte or one of";
    // Used for each name with a .. part, even when it would resolve to a place inside the folder:
    // sub\..\in.txt is refused by kirv, while the library writes it as C:\TARGET\IN.TXT. Some rows
    // append the reason that follows the colon.
    const std::string outside = "not extracted, it would land outside the target folder";
    return {
        // Cut short.
        {"archive header cut short", Prefix(Archive({A()}), 10), 0, "", {},
         {"Can't recognize compressed file header"}, {}},
        {"entry header cut short", ArchiveBuilder().Header().Entry(A()).Tail(Bytes(12, 1)).Build(), 1, "", kA,
         {"12 bytes after the last readable entry belong to no entry"}, kA},
        {"name cut short", Archive({A(), With(Stored("abc", ""), [](EntrySpec& e) { e.nameLength = 50; })}), 1, "", kA,
         {"belong to no entry"}, kA},
        {"packed data past the end, stored", Archive({A(), With(Stored("p.txt", "abc"), [](EntrySpec& e) {
                                                  // Claims 400 bytes where only the three of "abc"
                                                  // follow, and both sizes are raised so that the
                                                  // stored entry still agrees with itself. The library
                                                  // has already created P.TXT when the read fails and
                                                  // leaves it empty; kirv must leave no such file.
                                                  e.compressed = 400;
                                                  e.expanded = 400;
                                              })}),
         2, "Stream read error", {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\P.TXT", ""}},
         {"p.txt: packed data runs past the end of the archive", "p.txt: Stream read error"}, kA},
        {"packed data past the end, LZH", Cut(kTextLzh, 40), 2, "Bad checksum during expansion -- data may be invalid",
         {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\L.TXT", "?"}},
         {"l.txt: packed data runs past the end", "l.txt: Bad checksum during expansion"}, kA},
        // Impossible sizes and totals.
        {"negative NameLength", Archive({With(Stored("abc", "x"), [](EntrySpec& e) { e.nameLength = -3; }), A()}), 0, "",
         {}, {"belong to no entry"}, {}},
        {"negative CompressedSize", Archive({With(Stored("n.txt", ""), [](EntrySpec& e) { e.compressed = -30; }), A()}),
         1, "", {{"C:\\TARGET\\N.TXT", ""}},
         {"n.txt: negative packed size", "n.txt: not extracted: its header gives a negative size"}, {}},
        {"negative ExpandedSize",
         Archive({With(Stored("n.txt", ""), [](EntrySpec& e) { e.expanded = -5; }), A()}, 5), 2, "",
         {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\N.TXT", ""}},
         {"n.txt: not extracted: its header gives a negative size", "do not add up to the archive's total size"}, kA},
        {"TotalSize too small", Archive({A(), B()}, 5), 2, "", kA,
         {"b.txt: not extracted: the archive's total size was reached before it", "do not add up"}, kA},
        {"TotalSize too large", Archive({A(), B()}, 1 << 30), 2, "", kAB, {"do not add up"}, kAB},
        // Methods.
        {"method 4", Archive({A(), With(Stored("m.txt", "data"), [](EntrySpec& e) { e.method = 4; })}), 2,
         "Bad checksum during expansion -- data may be invalid", {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\M.TXT", ""}},
         {"m.txt: not extracted: its method number is none of the archive format's"}, kA},
        {"method 255 with checksum 0", Archive({A(), With(Stored("m.txt", "data"), [](EntrySpec& e) {
                                                    e.method = 255;
                                                    // The library writes an empty M.TXT for an unknown
                                                    // method. In the method 4 row the checksum of "data"
                                                    // remains and the run ends with a checksum error;
                                                    // with 0 here no error is expected, so only the
                                                    // empty file shows that something was lost. kirv has
                                                    // to name the entry in both cases.
                                                    e.checksum = 0;
                                                })}),
         2, "", {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\M.TXT", ""}},
         {"m.txt: not extracted: its method number is none"}, kA},
        {"custom method without an expander", Archive({A(), With(Stored("c.txt", "data"), [](EntrySpec& e) {
                                                           // Method 3 is the format's custom method, so kirv
                                                           // reports it differently from 4 and 255, which it
                                                           // says are none of the format's.
                                                           e.method = 3;
                                                           e.checksum = 0;
                                                       })}),
         2, "", {{"C:\\TARGET\\A.TXT", "alpha"}, {"C:\\TARGET\\C.TXT", ""}}, {"c.txt: not extracted: its method is custom"},
         kA},
        {"locked entry without a key",
         Archive({A(), With(Packed("s.txt", FromText(kText), codec::kMethodLzh), [](EntrySpec& e) {
                      // Marks the entry as locked while the run passes no key. Both sides stop
                      // with the same message before a file for s.txt exists, unlike the unknown
                      // methods, where the library leaves an empty one. The checksum is changed
                      // through a dereference, so it must already hold a value when the lambda
                      // runs.
                      e.lockFlag = 1;
                      *e.checksum += 7;
                  })}),
         2, "File locked -- valid key required", kA, {"s.txt: File locked -- valid key required"}, kA},
        // Names that leave the folder.
        {"names with .. parts",
         Archive({Stored("..\\evil.txt", "e"), Stored("a\\..\\..\\evil2.txt", "e"), Stored("sub\\..\\in.txt", "e"),
                  Stored("sub/../../evil3.txt", "e"), Stored("... \\evil4.txt", "e"), A()}),
         6, "",
         {{"C:\\EVIL.TXT", "e"}, {"C:\\EVIL2.TXT", "e"}, {"C:\\EVIL3.TXT", "e"}, {"C:\\TARGET\\IN.TXT", "e"},
          {"C:\\TARGET\\... \\EVIL4.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         {"..\\evil.txt: " + outside, "a\\..\\..\\evil2.txt: " + outside, "sub\\..\\in.txt: " + outside,
          "sub/../../evil3.txt: " + outside, "... \\evil4.txt: " + outside},
         kA},
        {"a leading backslash", Archive({Stored("\\abs.txt", "e"), Stored("/abs2.txt", "e"), A()}), 3, "",
         {{"C:\\ABS.TXT", "e"}, {"C:\\TARGET\\ABS2.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         {"\\abs.txt: " + outside + ": the name is an absolute path", "/abs2.txt: " + outside}, kA},
        {"a drive letter", Archive({Stored("C:\\evil.txt", "e"), Stored("C:rel.txt", "e"), A()}), 3, "",
         {{"C:\\TARGET\\C:\\EVIL.TXT", "e"}, {"C:\\TARGET\\C:REL.TXT", "e"}, {"C:\\TARGET\\A.TXT", "alpha"}},
         {"C:\\evil.txt: " + outside + ": the name begins with a drive letter", "C:rel.txt: " + outside}, kA},
        // Names Windows cannot hold as files.
        {"device names",
         Archive({Stored("CON", "d"), Stored("nul.txt", "d"), Stored("sub\\COM1", "d"), Stored("Lpt9.log", "d"),
                  Stored("aux .tar.gz", "d"), Stored("prn\\x.txt", "d"), Stored("conin$", "d"), Stored("COM10", "d"),
                  Stored("console.txt", "d")}),
         9, "",
         {{"C:\\TARGET\\CON", "d"}, {"C:\\TARGET\\NUL.TXT", "d"}, {"C:\\TARGET\\SUB\\COM1", "d"},
          {"C:\\TARGET\\LPT9.LOG", "d"}, {"C:\\TARGET\\AUX .TAR.GZ", "d"}, {"C:\\TARGET\\PRN\\X.TXT", "d"},
          {"C:\\TARGET\\CONIN$", "d"}, {"C:\\TARGET\\COM10", "d"}, {"C:\\TARGET\\CONSOLE.TXT", "d"}},
         {"CON: " + dev, "nul.txt: " + dev, "sub\\COM1: " + dev, "Lpt9.log: " + dev, "aux .tar.gz: " + dev,
          "prn\\x.txt: " + dev, "conin$: " + dev},
         {{"C:\\TARGET\\COM10", "d"}, {"C:\\TARGET\\CONSOLE.TXT", "d"}}},
        {"characters Windows names cannot hold",
         Archive({Stored("a.txt:stream", "s"), Stored("what?.txt", "s"), Stored("tab\t.txt", "s"),
                  Stored("pipe|.txt", "s"), B()}),
         5, "",
         {{"C:\\TARGET\\A.TXT:STREAM", "s"}, {"C:\\TARGET\\WHAT?.TXT", "s"}, {"C:\\TARGET\\TAB\t.TXT", "s"},
          {"C:\\TARGET\\PIPE|.TXT", "s"}, {"C:\\TARGET\\B.TXT", "bravo"}},
         {"a.txt:stream: " + chars, "what?.txt: " + chars, "tab\\x09.txt: " + chars, "pipe|.txt: " + chars},
         {{"C:\\TARGET\\B.TXT", "bravo"}}},
        {"a name longer than 259 characters", Archive({Stored(std::string(260, 'n'), "l"), Stored(std::string(259, 'k'), "k")}),
         2, "", {{"C:\\TARGET\\" + std::string(260, 'N'), "l"}, {"C:\\TARGET\\" + std::string(259, 'K'), "k"}},
         {std::string(260, 'n') + ": not extracted: the name is longer than the 259 characters of a Windows path"},
         {{"C:\\TARGET\\" + std::string(259, 'K'), "k"}}},
        {"an empty name and a folder name", Archive({Stored("", "x"), Stored("dir\\", "x"), A()}), 3, "", kA,
         {"not extracted: the name is empty", "dir\\: not extracted: the name ends in a folder separator"}, kA},
        // Names that repeat one another.
        {"duplicate names",
         Archive({Stored("same.txt", "one"), Stored("SAME.TXT", "two"), Stored("sub\\..\\x", "-"), Stored("same.txt", "three"),
                  Stored("dir\\f", "four"), Stored("DIR//f. ", "five")}),
         6, "",
         {{"C:\\TARGET\\SAME.TXT", "three"}, {"C:\\TARGET\\X", "-"}, {"C:\\TARGET\\DIR\\F", "four"},
          {"C:\\TARGET\\DIR\\F. ", "five"}},
         {"SAME.TXT: not extracted: an earlier entry has the same name",
          "same.txt: not extracted: an earlier entry has the same name",
          "DIR//f. : not extracted: an earlier entry has the same name"},
         {{"C:\\TARGET\\SAME.TXT", "one"}, {"C:\\TARGET\\DIR\\F", "four"}}},
    };
}

// GoogleTest allows only letters, digits and underscores in a generated test name and requires
// each to be unique, so two labels must differ in more than their punctuation: "method 4" and
// "method-4" would both become method_4.
INSTANTIATE_TEST_SUITE_P(Table, HostileArchives, ::testing::ValuesIn(Rows()), [](const auto& p) {
    std::string n = p.param.what;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
