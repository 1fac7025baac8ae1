// Entry names: between UTF-8 and Windows-1252, the code page the archive holds them in;
// and the patterns of the command line that select them.
#include <gtest/gtest.h>

#include <string>

#include "tools/kirv/code_page.h"
#include "tools/kirv/entry_names.h"

namespace {

// Each row is converted both ways, so a name packed into an archive and read back must give the
// same UTF-8 bytes.
TEST(CodePage, NamesBetweenUtf8AndWindows1252) {
    struct Row {
        const char* what;
        std::string utf8;
        std::string windows1252;
    };
    // For example, the euro sign is U+20AC, three bytes in UTF-8 (E2 82 AC), but the single byte
    // 0x80 in Windows-1252. From 0xA0 up the byte equals the code point: e acute is U+00E9 and
    // byte 0xE9.
    const Row rows[] = {
        {"ASCII stays", "docs\\readme.txt", "docs\\readme.txt"},
        {"Latin-1 letters are their own bytes", "caf\xC3\xA9 notes.txt", "caf\xE9 notes.txt"},
        {"the euro sign", "\xE2\x82\xAC", "\x80"},
        {"dashes and quotes of 0x80 to 0x9F", "\xE2\x80\x94\xE2\x80\x9C\xE2\x80\x9D", "\x97\x93\x94"},
        {"letters of 0x80 to 0x9F", "\xC5\xA0\xC5\x93\xC5\xB8", "\x8A\x9C\x9F"},
        {"an undefined byte stands for its C1 control", "\xC2\x81\xC2\x9D", "\x81\x9D"},
        {"the last byte", "\xC3\xBF", "\xFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string packed;
        // An assertion, because the comparison after it means nothing if the conversion was
        // refused.
        ASSERT_TRUE(kirv::Utf8ToWindows1252(row.utf8, packed));
        EXPECT_EQ(packed, row.windows1252);
        EXPECT_EQ(kirv::Windows1252ToUtf8(row.windows1252), row.utf8);
    }
}

TEST(CodePage, NamesTheCodePageCannotHoldAreRefused) {
    struct Row {
        const char* what;
        std::string utf8;
    };
    // U+0080 (C2 80) is refused because byte 0x80 already means the euro sign and would come back
    // as another character, whereas U+0081 above has a byte to itself. C0 AF spells 0x2F in two
    // bytes where one is enough, and ED A0 80 spells U+D800, half of a surrogate pair.
    const Row rows[] = {
        {"a letter outside the code page", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"a C1 control that Windows-1252 gives a letter", "\xC2\x80"},
        {"a character beyond the basic plane", "\xF0\x9F\x98\x80"},
        {"a right-to-left override", "a\xE2\x80\xAEtxt.exe"},
        {"a byte that is no UTF-8", "caf\xE9"},
        {"a sequence cut short", "caf\xC3"},
        {"an overlong form of '/'", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The marker shows that a refusal leaves the output alone. The rows that begin with valid
        // letters, such as "caf", would reveal a conversion that stores its progress before it
        // meets the bad byte.
        std::string packed = "untouched";
        EXPECT_FALSE(kirv::Utf8ToWindows1252(row.utf8, packed));
        EXPECT_EQ(packed, "untouched");
    }
}

// What a listing or a message shows of a name: nothing that steers the terminal.
TEST(PrintableName, ControlsAreShownAsTheirBytes) {
    struct Row {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Row rows[] = {
        {"a plain name", "docs\\a b.txt", "docs\\a b.txt"},
        {"a letter beyond ASCII stays", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a tab", "a\tb", "a\\x09b"},
        {"an escape sequence", "\x1B[31mred", "\\x1B[31mred"},
        {"DEL", "a\x7F" "b", "a\\x7Fb"},
        {"a C1 control", "a\xC2\x9B" "b", "a\\xC2\\x9Bb"},
        {"a right-to-left override", "a\xE2\x80\xAEtxt.exe", "a\\xE2\\x80\\xAEtxt.exe"},
        {"a right-to-left isolate", "\xE2\x81\xA7x", "\\xE2\\x81\\xA7x"},
        {"another character of that block stays", "\xE2\x80\x94", "\xE2\x80\x94"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(kirv::Printable(row.name), row.shown);
    }
}

TEST(NamePattern, SelectsAsTheShellAndFoldersSelectWhatIsUnder) {
    struct Row {
        const char* pattern;
        const char* name;
        bool selected;
        const char* what;
    };
    const Row rows[] = {
        {"docs\\a.txt", "docs\\a.txt", true, "a whole name"},
        {"DOCS/A.TXT", "docs\\a.txt", true, "letter case and '/' as '\\'"},
        {"docs\\a.txt", "docs\\a.txt.bak", false, "a longer name is another name"},
        {"docs", "docs\\a.txt", true, "a folder selects what is under it"},
        {"docs/", "docs\\sub\\c.txt", true, "also deeper, and with a separator at its end"},
        {"doc", "docs\\a.txt", false, "a part of a folder's name is no folder"},
        {"docs/*.txt", "docs\\a.txt", true, "'*' in the last part"},
        {"docs/*.txt", "docs\\sub\\c.txt", false, "'*' does not cross a separator"},
        {"*/*.txt", "docs\\a.txt", true, "'*' in the folder part"},
        {"*", "readme.txt", true, "'*' alone: every name at the top"},
        {"*", "docs\\a.txt", true, "and, as a folder, everything under the top folders"},
        {"?.txt", "a.txt", true, "'?' one character"},
        {"?.txt", "ab.txt", false, "'?' not two"},
        {"a?txt", "a\\txt", false, "'?' not a separator"},
        {"*.md", "docs\\b.txt", false, "no match"},
        {"", "a", false, "an empty pattern selects nothing"},
        {"*a*a*b", "aab", true, "each run of several '*'s where it first fits"},
        {"*a*a*b", "ab", false, "but not two runs on one character"},
        {"a*a", "a", false, "the first and the last run do not overlap"},
        {"a*b*c", "abxbc", true, "a later run after the earlier one's first place"},
        {"*.txt", ".txt", true, "'*' of no characters"},
        {"a**b", "ab", true, "two '*'s as one"},
        {"*?x", "ax", true, "'?' beside '*'"},
        {"*/x", "docs", false, "a pattern of more parts than the name"},
        {"docs", "docs\\", true, "a name ending in a separator is under the folder"},
        {"CAF\xC9.TXT", "caf\xE9.txt", true, "letter case as Windows-1252 folds it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(kirv::NameMatches(row.pattern, row.name), row.selected) << row.pattern << " / " << row.name;
    }
}

// create --exclude: the pattern from the name's start and from each folder name on.
TEST(NamePattern, ExcludesAsTarFromEachPartOn) {
    struct Row {
        const char* pattern;
        const char* name;
        bool excluded;
        const char* what;
    };
    const Row rows[] = {
        {"*.o", "main.o", true, "a file at the top"},
        {"*.o", "src\\deep\\main.o", true, "and in any folder"},
        {"*.O", "src\\main.o", true, "letter case folded"},
        {"CAF\xC9", "docs\\caf\xE9\\menu.txt", true, "as Windows-1252 folds it, a folder and all under it"},
        {"cache", "a\\cache\\x.bin", true, "a folder's name anywhere"},
        {"cache", "a\\cached\\x.bin", false, "not a part of a name"},
        {"sub/old", "top\\sub\\old\\x.txt", true, "a path of several parts wherever it starts"},
        {"sub/old", "top\\sub\\x\\old", false, "its parts one after the other"},
        {"top/*.txt", "top\\sub\\x.txt", false, "'*' does not cross a separator"},
        {"b.txt", "ab.txt", false, "a name's tail that is no part"},
        {"", "a.txt", false, "an empty pattern leaves out nothing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(kirv::Excludes(row.pattern, row.name), row.excluded) << row.pattern << " / " << row.name;
    }
}

// Matching tries no place of a run twice: each of these would take hours if a '*' tried
// every length and the rest of the pattern after each.
TEST(NamePattern, ManyStarsOverLongNamesEndAtOnce) {
    const std::string dashes(3000, '-');
    const std::string as(30000, 'a');
    struct Row {
        std::string pattern;
        std::string name;
        bool selected;
    };
    const Row rows[] = {
        {"*-*-*-*-*-*.log", dashes, false},
        {"*-*-*-*-*-*.log", dashes + ".log", true},
        {"*a*a*a*a*b", as, false},
        {"*a*a*a*a*b", as + "b", true},
        {"*-*-*-*/*-*-*-*/*.log", dashes + "\\" + dashes + "\\" + dashes, false},
        {"*?*?*?*?*?*x", as, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(kirv::NameMatches(row.pattern, row.name), row.selected) << row.pattern;
    }
}

}  // namespace
