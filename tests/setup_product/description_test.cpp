// A vendor's product description as the build reads and checks it: every refusal with its
// message, the texts and names the setup gets from it, and its manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/product_info.h"
#include "tools/setup_product/product_description.h"

namespace {

using setup_product::TDescription;
using setup_product::TProblems;

// The archive of a small vendor product, its names as stored.
const std::vector<std::string> kEntries = {"Bin\\Photo.exe", "Data\\prefs.ini", "Read Me.txt", "QUILLON.EXE",
                                           "readme.txt", "SITES.INI"};

// A description that passes every check; a row adds one line to it (or replaces it).
const std::string kGood =
    "# Acme's product\n"
    "name = Acme Photo\n"
    "version = 4.1.7\n"
    "company = Acme Imaging Ltd.\n"
    "program = Bin/Photo.exe\n"
    "readme = Read Me.txt\n"
    "keep = data\\PREFS.INI\n";

// Reading and checking append to one list, so the result holds what ParseDescription refused first
// and what CheckDescription found after it. The file name and the folder passed here are the ones
// the expected messages quote, so changing either breaks the tables below.
TProblems ProblemsOf(const std::string& text, const std::vector<std::string>& entries = kEntries) {
    TProblems problems;
    TDescription d = setup_product::ParseDescription(text, "acme.product", problems);
    setup_product::CheckDescription(d, entries, "acme.product", "/src/acme", problems);
    return problems;
}

TEST(ProductDescription, TheGoodOnePasses) { EXPECT_EQ(ProblemsOf(kGood), TProblems{}); }

// One row a refusal: the description's fault and the one message it gets.
TEST(ProductDescription, RefusalsNameTheFileAndTheProblem) {
    // The message is compared whole, wording and line number included, so a reworded refusal has
    // to be changed here too. The field what is a label for the failure output and takes no part
    // in the comparison.
    struct Case {
        std::string text;
        std::string message;
        const char* what;
    };
    // One character past the limit of 40 that the message names. The accepted side of that limit,
    // exactly 40, is tested in QuotedValues.
    const std::string longName(41, 'n');
    // The folder has 3 + 245 = 248 characters. With a backslash and the 14 of Data\prefs.ini, the
    // longest entry, the path comes to the 263 that the message gives.
    const std::string longFolder = "C:\\" + std::string(245, 'f');
    // A row that needs another name, program, readme or keep starts a text of its own, because a
    // key added to kGood a second time would be refused as a repeat. Such short texts leave out
    // keys whose sample values, readme.txt and SITES.INI, are found in kEntries, so they raise no
    // further problem. In the row with 201 letters below {LocalAppData}, the known folder counts
    // as 43 characters: 43 + 1 + 201 + 1 + 14 = 260, one more than a path may have.
    const Case cases[] = {
        {kGood + "colour = red\n",
         "acme.product:8: unknown key 'colour' (the keys: name, version, company, copyright, folder, program, "
         "shortcut, readme, keep, keep-question, icon, id, url, scope)",
         "an unknown key"},
        {kGood + "just words\n", "acme.product:8: not a 'key = value' line: just words", "a line without ="},
        {kGood + "name = Other\n", "acme.product:8: 'name' is given a second time (first on line 2)", "a key twice"},
        {"version = 1.0\nprogram = Bin\\Photo.exe\n", "acme.product: no product name: the key 'name' is required",
         "no name"},
        {"name =\nprogram = Bin\\Photo.exe\n", "acme.product:1: 'name' is empty: the product needs a name",
         "an empty name"},
        {kGood + "keep-question = \xE6\x97\xA5\xE6\x9C\xAC?\n",
         "acme.product:8: the value of 'keep-question' is not UTF-8 or has a character that Windows-1252, the code page in "
         "which the setup shows its texts and names its files, cannot hold",
         "a character outside the code page"},
        {kGood + "keep-question = Keep\tit?\n", "acme.product:8: the value of 'keep-question' holds a control character",
         "a control character"},
        {"name = " + longName + "\nprogram = Bin\\Photo.exe\n", "acme.product:1: 'name' is longer than 40 characters",
         "a name too long for the window's texts"},
        {kGood + "copyright = " + std::string(101, 'c') + "\n", "acme.product:8: 'copyright' is longer than 100 characters",
         "a copyright too long"},
        {kGood + "folder = Program Files\\Acme\n",
         "acme.product:8: folder 'Program Files\\Acme' is not a full path with a drive letter, such as "
         "C:\\Program Files\\Acme Photo, nor a folder below {ProgramFiles} or {LocalAppData}",
         "a folder without its drive"},
        {kGood + "folder = C:\\Acme\\NUL.txt\\Photo\n",
         "acme.product:8: folder 'C:\\Acme\\NUL.txt\\Photo': the name is a device name (CON, PRN, AUX, NUL, COM1-9, "
         "LPT1-9)",
         "a folder with a device name in it"},
        {kGood + "folder = C:\\Acme\\..\\Windows\n",
         "acme.product:8: folder 'C:\\Acme\\..\\Windows': the name climbs out of its folder through '..'",
         "a folder that climbs"},
        {kGood + "folder = C:\\Acme<1>\n",
         "acme.product:8: folder 'C:\\Acme<1>': the name holds a control byte or one of < > : \" | ? *, which "
         "Windows file names cannot hold",
         "a folder with a character no file name holds"},
        {"name = AUX\nshortcut = Aux Tool\nprogram = Bin\\Photo.exe\nreadme =\nkeep =\n",
         "acme.product:1: folder 'C:\\Program Files\\AUX' (made from the name): the name is a device name (CON, PRN, "
         "AUX, NUL, COM1-9, LPT1-9)",
         "a name that makes a device's folder"},
        {kGood + "folder = " + longFolder + "\n",
         "acme.product:8: folder '" + longFolder +
             "' is too long: with 'Data\\prefs.ini' the installed file's path has 263 characters, more than the 259 of "
             "a Windows path",
         "a folder too long for the longest entry"},
        {kGood + "program = Bin\\Photo.exe\n", "acme.product:8: 'program' is given a second time (first on line 5)",
         "the program twice"},
        {"name = Acme\nprogram = Photo.exe\n", "acme.product:2: program 'Photo.exe' is not a file in /src/acme",
         "a program that is not in the folder (only in a sub-folder)"},
        {"name = Acme\nprogram = Bin\n", "acme.product:2: program 'Bin' is not a file in /src/acme",
         "a program that is a folder"},
        {"name = Acme\nprogram = Bin\\Photo.exe\nreadme = readme.1st\n",
         "acme.product:3: readme 'readme.1st' is not a file in /src/acme", "a README that is not in the folder"},
        {"name = Acme\nprogram = Bin\\Photo.exe\nkeep = user.ini\n",
         "acme.product:3: keep 'user.ini' is not a file in /src/acme", "a kept file that is not in the folder"},
        {kGood + "shortcut = Acme\\Photo\n",
         "acme.product:8: shortcut 'Acme\\Photo' holds a folder separator: the shortcut is a file of the Start Menu's "
         "Programs folder",
         "a shortcut in a sub-folder"},
        {kGood + "shortcut = Acme: Photo\n",
         "acme.product:8: shortcut 'Acme: Photo': the name holds a control byte or one of < > : \" | ? *, which "
         "Windows file names cannot hold",
         "a shortcut name that no file holds"},
        {kGood + "shortcut =\n",
         "acme.product:8: 'shortcut' is empty: the shortcut needs a name (leave the key out for the product's name)",
         "an empty shortcut name"},
        {"name = Acme?\nfolder = C:\\Acme\nprogram = Bin\\Photo.exe\n",
         "acme.product:1: shortcut 'Acme?' (made from the name): the name holds a control byte or one of < > : \" | "
         "? *, which Windows file names cannot hold",
         "a name that no shortcut file holds"},
        {"name = Acme\nprogram = ..\\Bin\\Photo.exe\n",
         "acme.product:2: program '..\\Bin\\Photo.exe': a part of the name is '.' or '..', which names no file of its "
         "own",
         "a program whose name climbs (the comparison drops the '..')"},
        {"name = Acme\nprogram = Bin\\Photo.exe\nreadme = ./Read Me.txt\n",
         "acme.product:3: readme './Read Me.txt': a part of the name is '.' or '..', which names no file of its own",
         "a README under '.'"},
        {"name = Acme\nprogram = Bin\\Photo.exe\nkeep = Data\\. .\\prefs.ini\n",
         "acme.product:3: keep 'Data\\. .\\prefs.ini': a part of the name is '.' or '..', which names no file of its "
         "own",
         "a kept file under dots that Windows reads as '..'"},
        {kGood + "shortcut = .\n",
         "acme.product:8: shortcut '.': a part of the name is '.' or '..', which names no file of its own",
         "a shortcut named '.'"},
        {kGood + "shortcut = ..\n",
         "acme.product:8: shortcut '..': a part of the name is '.' or '..', which names no file of its own",
         "a shortcut named '..'"},
        {"name = Acme\nversion = 4.70000\nprogram = Bin\\Photo.exe\n",
         "acme.product:2: version '4.70000': a number larger than 65535, the most that a part of a Windows version "
         "number holds",
         "a version number past 16 bits"},
        // The known folders, and the scope that each belongs to.
        {kGood + "folder = {Windows}\\Acme\n",
         "acme.product:8: folder '{Windows}\\Acme' is not a full path with a drive letter, such as C:\\Program "
         "Files\\Acme Photo, nor a folder below {ProgramFiles} or {LocalAppData}",
         "a known folder of another name"},
        {kGood + "folder = {ProgramFiles}Acme\n",
         "acme.product:8: folder '{ProgramFiles}Acme' is not a full path with a drive letter, such as C:\\Program "
         "Files\\Acme Photo, nor a folder below {ProgramFiles} or {LocalAppData}",
         "a known folder without its backslash"},
        {kGood + "folder = {ProgramFiles}\\\n",
         "acme.product:8: folder '{ProgramFiles}' is a known folder itself: the product's folder is one below it, such "
         "as {ProgramFiles}\\Acme Photo",
         "the known folder itself"},
        {kGood + "folder = {ProgramFiles}\\..\\Windows\n",
         "acme.product:8: folder '{ProgramFiles}\\..\\Windows': the name climbs out of its folder through '..'",
         "a folder that climbs out of the known folder"},
        {kGood + "scope = user\nfolder = {ProgramFiles}\\Acme\n",
         "acme.product:9: folder '{ProgramFiles}\\Acme' is below {ProgramFiles}, which a setup of scope 'user' (one "
         "without an administrator's rights) cannot write",
         "a user's setup below Program Files"},
        {kGood + "folder = {LocalAppData}\\Acme\n",
         "acme.product:8: folder '{LocalAppData}\\Acme' is below {LocalAppData}, the folder of one user: a setup of "
         "scope 'machine' installs for every user (write 'scope = user' for a setup of one)",
         "a machine's setup in one user's folder"},
        {kGood + "scope = user\nfolder = {LocalAppData}\\" + std::string(201, 'f') + "\n",
         "acme.product:9: folder '{LocalAppData}\\" + std::string(201, 'f') +
             "' is too long: with 'Data\\prefs.ini' the installed file's path has 260 characters, more than the 259 of "
             "a Windows path",
         "a known folder counted as long as it gets"},
        {kGood + "scope = machines\n", "acme.product:8: scope 'machines' is neither 'machine' (for every user) nor "
                                      "'user' (for one)",
         "a scope of another name"},
        // The entry's id and web page.
        {kGood + "id =\n",
         "acme.product:8: 'id' is empty: the Apps & features entry needs a name (leave the key out for one made from "
         "the name)",
         "an empty id"},
        {kGood + "id = Acme\\Photo\n",
         "acme.product:8: id 'Acme\\Photo' holds a backslash, which would put the entry below another key",
         "an id with a backslash"},
        {kGood + "id = " + std::string(65, 'i') + "\n", "acme.product:8: 'id' is longer than 64 characters",
         "an id too long"},
        {"name = +++\nprogram = Bin\\Photo.exe\n",
         "acme.product:1: the name '+++' has no letter, digit, '.', '-' or '_' to make the Apps & features entry's id "
         "of: give the key 'id'",
         "a name that makes no id"},
        {kGood + "url = ftp://acme.example/photo\n",
         "acme.product:8: url 'ftp://acme.example/photo' is not a web address: it begins neither with http:// nor with "
         "https://",
         "a url of another scheme"},
        {kGood + "url = https://\n",
         "acme.product:8: url 'https://' is not a web address: it begins neither with http:// nor with https://",
         "a url of its scheme alone"},
        {kGood + "url = acme.example\n",
         "acme.product:8: url 'acme.example' is not a web address: it begins neither with http:// nor with https://",
         "a url without its scheme"},
    };
    // Each row gets a fresh list of problems from ProblemsOf, so a message cannot carry over from
    // one row to the next.
    for (const Case& c : cases) {
        const TProblems problems = ProblemsOf(c.text);
        // An assertion and not an expectation, because front() on an empty list is undefined. It
        // ends the whole test, so the rows after one that was wrongly accepted are not run.
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_EQ(problems.front(), c.message) << c.what;
        // A refused value must not draw a second message, for instance from a later check of the
        // same value. The extra problem is printed when there is one; the size is tested first
        // because problems[1] exists only then.
        EXPECT_EQ(problems.size(), 1u) << c.what << ": " << (problems.size() > 1 ? problems[1] : "");
    }
}

// One fault is found in reading and two in checking against the entries, which shows that a
// problem in the first step does not keep the second from running.
TEST(ProductDescription, EveryProblemIsReported) {
    const TProblems problems = ProblemsOf("name = Acme\ncolour = red\nprogram = Photo.exe\nreadme = none.txt\n");
    // The whole list is compared, so the order counts as well as the texts. The keys left out,
    // such as keep, add nothing here, since their sample values pass against kEntries.
    EXPECT_EQ(problems, (TProblems{
                            "acme.product:2: unknown key 'colour' (the keys: name, version, company, copyright, folder, "
                            "program, shortcut, readme, keep, keep-question, icon, id, url, scope)",
                            "acme.product:3: program 'Photo.exe' is not a file in /src/acme",
                            "acme.product:4: readme 'none.txt' is not a file in /src/acme",
                        }));
}

// How a value is written: blanks around it dropped; a value wholly in double quotes loses
// that pair and keeps everything inside it; any other quote is part of the value, and one
// that opens a value without closing it is refused.
TEST(ProductDescription, QuotedValues) {
    // A row is a single line of a description together with the field it should fill. When message
    // is set, the value is not looked at, so expected stays empty in those rows.
    struct Case {
        std::string line;
        // A pointer to a member lets one loop read whichever text field a row is about, as
        // d.*c.value.
        std::string TDescription::*value;
        std::string expected;  // the value, when `message` is empty
        std::string message;
    };
    // Exactly at the limit for a name. In quotes the written value has 42 characters and still
    // passes, which shows that the length is measured after the pair is taken off; one more n
    // inside the quotes is refused.
    const std::string forty(40, 'n');
    // The outer pair alone is removed: ""Acme" Imaging" becomes "Acme" Imaging, with its inner
    // quotes kept. A value that is a single double quote is refused, since one character cannot
    // both open and close it. Single quotes have no special meaning and stay. A value in quotes is
    // still checked for control characters, as the last row shows.
    const Case cases[] = {
        {"name = \"Acme Photo\"", &TDescription::name, "Acme Photo", ""},
        {"keep-question =   \" Keep them? \"  ", &TDescription::keepQuestion, " Keep them? ", ""},
        {"company = \"\"", &TDescription::company, "", ""},
        {"company = Acme \"Imaging\" Ltd.", &TDescription::company, "Acme \"Imaging\" Ltd.", ""},
        {"company = \"\"Acme\" Imaging\"", &TDescription::company, "\"Acme\" Imaging", ""},
        {"company = Acme Imaging\"", &TDescription::company, "Acme Imaging\"", ""},
        {"company = 'Acme'", &TDescription::company, "'Acme'", ""},
        {"folder = \"C:\\Program Files\\Acme\"", &TDescription::folder, "C:\\Program Files\\Acme", ""},
        {"icon = \"art/acme icon.ico\"", &TDescription::icon, "art/acme icon.ico", ""},
        {"name = \"" + forty + "\"", &TDescription::name, forty, ""},
        {"name = \"" + forty + "n\"", &TDescription::name, "", "acme.product:1: 'name' is longer than 40 characters"},
        {"company = \"Acme Imaging", &TDescription::company, "",
         "acme.product:1: the value of 'company' begins with a double quote and does not end with one: put the whole "
         "value in double quotes (they are then left out) or none"},
        {"company = \"Acme\" Imaging", &TDescription::company, "",
         "acme.product:1: the value of 'company' begins with a double quote and does not end with one: put the whole "
         "value in double quotes (they are then left out) or none"},
        {"company = \"", &TDescription::company, "",
         "acme.product:1: the value of 'company' begins with a double quote and does not end with one: put the whole "
         "value in double quotes (they are then left out) or none"},
        {"keep-question = \"Keep\tit?\"", &TDescription::keepQuestion, "",
         "acme.product:1: the value of 'keep-question' holds a control character"},
    };
    for (const Case& c : cases) {
        // CheckDescription is not called in this test, so the refusals expected here must come
        // from reading alone.
        TProblems problems;
        const TDescription d = setup_product::ParseDescription(c.line + "\n" + (c.value == &TDescription::name ? "" : "name = Acme\n"),
                                                               "acme.product", problems);
        // An accepted value must leave the list empty and be stored without its outer quotes; for
        // a refused one the message alone is compared, and what the field then holds is left open.
        if (c.message.empty()) {
            EXPECT_EQ(problems, TProblems{}) << c.line;
            EXPECT_EQ(d.*c.value, c.expected) << c.line;
        } else {
            EXPECT_EQ(problems, TProblems{c.message}) << c.line;
        }
    }
}

// Keys are lower case; an unknown one is answered with the key it is nearest to, letter
// case aside, when one is near enough, and with the list of keys otherwise.
TEST(ProductDescription, UnknownKeyNamesTheNearest) {
    // Rows cover a wrong letter case, swapped letters (vesrion), a missing one (progam, ur), an
    // extra one (shortcuts) and an underscore for a hyphen. Keep_Question differs from
    // keep-question by one character once letter case is set aside. The last three are too far
    // from every key to get a suggestion.
    struct Case {
        const char* key;
        const char* nearest;  // null: none is near
    };
    const Case cases[] = {
        {"Name", "name"},          {"VERSION", "version"},     {"vesrion", "version"},
        {"progam", "program"},     {"Keep_Question", "keep-question"}, {"copyrigth", "copyright"},
        {"ur", "url"},             {"ID", "id"},               {"shortcuts", "shortcut"},
        {"colour", nullptr},       {"publisher", nullptr},     {"x", nullptr},
    };
    for (const Case& c : cases) {
        TProblems problems;
        setup_product::ParseDescription(std::string("name = Acme\n") + c.key + " = 1\n", "acme.product", problems);
        // The beginning is the same for both answers; what follows is either the one suggestion or
        // the full list of keys, never both. A new key must therefore be added to this list, and
        // to the other messages in these tests that spell it out.
        const std::string expected =
            std::string("acme.product:2: unknown key '") + c.key + "' " +
            (c.nearest != nullptr ? std::string("(did you mean '") + c.nearest + "'?)"
                                  : "(the keys: name, version, company, copyright, folder, program, shortcut, readme, "
                                    "keep, keep-question, icon, id, url, scope)");
        EXPECT_EQ(problems, TProblems{expected}) << c.key;
    }
}

// Every bad name of one description is said in one run, and a value refused as it was read
// is not checked again in the sample's place: one message a problem.
TEST(ProductDescription, EveryBadNameInOneRun) {
    // No sample file in this archive: a sample value checked in a refused one's place
    // would not be found.
    const std::vector<std::string> entries = {"Bin\\Photo.exe", "Read Me.txt"};
    // Reading, checking and the icon's check share this one list, which is how a single run can
    // report them all.
    TProblems problems;
    // The program's value holds a tab, so it is refused in reading. No message about a missing
    // program may follow, neither for this value nor for the sample's QUILLON.EXE, which the
    // entries above do not hold.
    TDescription d = setup_product::ParseDescription(
        "name = Acme\n"
        "program = Bin/Photo\t.exe\n"
        "readme = Docs\\Read Me.txt\n"
        "keep = Data\\..\\prefs.ini\n"
        "folder = C:\\Acme\\CON\n"
        "shortcut = Acme: Photo\n"
        "icon = acme.ico\n",
        "acme.product", problems);
    setup_product::CheckDescription(d, entries, "acme.product", "/src/acme", problems);
    // The fourth argument is the reason why the file could not be read, and it becomes the end of
    // the message. The bytes are empty then and must not be judged as an icon as well. The message
    // quotes the path passed here, not the acme.ico of the description.
    setup_product::CheckIcon(d, "acme.product", "/src/acme.ico", "the file cannot be read", "", problems);
    EXPECT_EQ(problems,
              (TProblems{
                  "acme.product:2: the value of 'program' holds a control character",
                  "acme.product:5: folder 'C:\\Acme\\CON': the name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)",
                  "acme.product:3: readme 'Docs\\Read Me.txt' is not a file in /src/acme",
                  "acme.product:4: keep 'Data\\..\\prefs.ini': a part of the name is '.' or '..', which names no file of "
                  "its own",
                  "acme.product:6: shortcut 'Acme: Photo': the name holds a control byte or one of < > : \" | ? *, which "
                  "Windows file names cannot hold",
                  "acme.product:7: icon '/src/acme.ico': the file cannot be read",
              }));

    // Each value refused as it was read, with the sample's files missing: that message alone.
    struct Case {
        const char* key;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"program", "Bin\\\xFF.exe",
         "acme.product:2: the value of 'program' is not UTF-8 or has a character that Windows-1252, the code page in "
         "which the setup shows its texts and names its files, cannot hold"},
        {"readme", "Read\tMe.txt", "acme.product:3: the value of 'readme' holds a control character"},
        {"keep", "prefs\x7F.ini", "acme.product:4: the value of 'keep' holds a control character"},
        {"folder", "{LocalAppData}\\Acme\tPhoto", "acme.product:5: the value of 'folder' holds a control character"},
        {"shortcut", std::string(65, 's'), "acme.product:5: 'shortcut' is longer than 64 characters"},
        {"scope", "us\ter", "acme.product:5: the value of 'scope' holds a control character"},
        {"name", std::string(41, 'n'), "acme.product:1: 'name' is longer than 40 characters"},
    };
    // Each description has one bad value among good ones, so a second message would mean that the
    // refused value, or a sample value in its place, was checked after all.
    for (const Case& c : cases) {
        // The other values good ones, for a user's setup whose folder is its own.
        std::map<std::string, std::string> values = {{"name", "Acme"},
                                                     {"program", "Bin\\Photo.exe"},
                                                     {"readme", "Read Me.txt"},
                                                     {"keep", ""}};
        // This replaces one of the four values or, for folder, shortcut and scope, adds a fifth,
        // which the size test below relies on. The keep set above is empty on purpose: left out,
        // it would stand for the sample's file, which these entries lack.
        values[c.key] = c.value;
        std::string text;
        // The keys are listed by hand because the map would give them in alphabetical order, keep
        // first, and the line numbers in the messages would no longer fit.
        for (const char* key : {"name", "program", "readme", "keep"}) text += std::string(key) + " = " + values[key] + "\n";
        if (values.size() > 4) text += std::string(c.key) + " = " + c.value + "\n";
        // The scope row gets a folder below {LocalAppData}, which a machine's setup may not use. A
        // refused scope that was then taken for machine would thus show itself by a second
        // message. The other rows get a user's scope, which the folder row needs for its own
        // {LocalAppData} value. The key is compared as a std::string because comparing two char
        // pointers would compare addresses.
        text += c.key == std::string("scope") ? "folder = {LocalAppData}\\Acme\n" : "scope = user\n";
        TProblems refused;
        TDescription r = setup_product::ParseDescription(text, "acme.product", refused);
        setup_product::CheckDescription(r, entries, "acme.product", "/src/acme", refused);
        EXPECT_EQ(refused, TProblems{c.message}) << c.key;
    }
}

TEST(ProductDescription, IconMustBeAnIconFile) {
    // The file is a 6-byte head, one 16-byte list entry and a 7-byte picture, 29 bytes in all. The
    // length 6 is given because the head begins with a zero byte, at which a string made from the
    // bare literal would end.
    std::string icon = std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0') + "picture";
    // Offsets are the head's 6 bytes plus the place within the entry. The fields are stored low
    // byte first, so setting one byte is enough for values this small. Size 7 and position 22 put
    // the picture's end at 29, exactly the end of the file.
    icon[6 + 8] = 7;    // the picture's size
    icon[6 + 12] = 22;  // and where it lies
    // The head and the list take 22 bytes, so 20 end within the list.
    const std::string truncated = icon.substr(0, 20);
    // One byte short: the list is whole, but it promises a picture up to byte 29 and the file has
    // 28.
    const std::string outside = icon.substr(0, icon.size() - 1);
    // The length stays that of the good icon and the first two bytes alone differ, so the refusal
    // must come from how the file begins.
    const std::string bitmap = "BM" + icon.substr(2);
    struct Row {
        const char* unreadable;
        // A reference works here even for the row that gives an empty literal: brace
        // initialization of an aggregate keeps that temporary string alive as long as the array. A
        // constructor added to Row would end this and leave the reference dangling.
        const std::string& bytes;
        const char* message;  // null: accepted
        const char* what;
    };
    const Row rows[] = {
        {nullptr, icon, nullptr, "an icon file"},
        {"the file cannot be read", "", "acme.product:3: icon '/src/acme.ico': the file cannot be read", "no such file"},
        {nullptr, bitmap, "acme.product:3: icon '/src/acme.ico': not an icon file (.ico): it does not begin as one",
         "a bitmap"},
        {nullptr, truncated,
         "acme.product:3: icon '/src/acme.ico': not an icon file (.ico): it ends within its list of pictures",
         "cut within its list"},
        {nullptr, outside,
         "acme.product:3: icon '/src/acme.ico': not an icon file (.ico): a picture lies outside the file",
         "cut within its picture"},
    };
    for (const Row& row : rows) {
        TProblems problems;
        const TDescription d = setup_product::ParseDescription("name = Acme\nprogram = Bin\\Photo.exe\nicon = acme.ico\n",
                                                               "acme.product", problems);
        // With a reason given, the message must be that reason and not the complaint about how the
        // file begins, although the bytes are empty in that row.
        setup_product::CheckIcon(d, "acme.product", "/src/acme.ico", row.unreadable, row.bytes, problems);
        EXPECT_EQ(problems, row.message == nullptr ? TProblems{} : TProblems{row.message}) << row.what;
    }
}

// The icon is read only from a regular file and never past its bound.
TEST(ProductDescription, IconIsReadFromARegularFileWithABound) {
    namespace fs = std::filesystem;
    // A random number in the name keeps test runs at the same time from writing into, or removing,
    // each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("setup_product_icon_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    // Makes a file of the given size and returns its path. The stream is a temporary, destroyed at
    // the end of its statement, so the file is flushed and closed before ReadIcon opens it; a
    // stream still open could leave the file short.
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(folder / name, std::ios::binary) << std::string(size, 'i');
        return (folder / name).string();
    };
    struct Row {
        std::string path;
        const char* reason;  // null: read
        // For a file that is read, the exact number of bytes; for a refused one, the most that may
        // have been taken in. The file that is too large may fill one byte past the bound, as much
        // as is needed to notice that it goes on.
        std::size_t size;
        const char* what;
    };
    // The bound itself is still accepted and one byte more is not. A missing file and a folder
    // have different reasons, and neither may leave bytes behind.
    std::vector<Row> rows = {
        {write("largest.ico", setup_product::kLargestIcon), nullptr, setup_product::kLargestIcon, "at the bound"},
        {write("larger.ico", setup_product::kLargestIcon + 1), "larger than 1 MiB, more than any icon of a setup needs",
         setup_product::kLargestIcon + 1, "a byte past it"},
        {(folder / "missing.ico").string(), "the file cannot be read", 0, "no such file"},
        {folder.string(), "not a regular file", 0, "a folder"},
    };
#ifndef _WIN32
    // This device gives zero bytes without end, so a reader that did not look at the kind of file,
    // or had no bound, would never finish. It is left out on Windows, which has no such path.
    rows.push_back({"/dev/zero", "not a regular file", 0, "a device without end"});
#endif
    for (const Row& row : rows) {
        std::string bytes;
        const char* reason = setup_product::ReadIcon(row.path, bytes);
        // The reasons are compared as texts, and two null pointers count as equal, which is how a
        // row that is read passes. A plain comparison would compare addresses.
        EXPECT_STREQ(reason, row.reason) << row.what;
        // This holds for refused files too: the bound must limit what is read, not just what is
        // accepted.
        EXPECT_LE(bytes.size(), row.size) << row.what;
        if (row.reason == nullptr) {
            EXPECT_EQ(bytes.size(), row.size) << row.what;
        }
    }
    // The checks in the loop are expectations, which do not leave the test when they fail, so the
    // folder is removed after a failed row as well.
    fs::remove_all(folder);
}

// The fields of a PRODUCT resource, in order.
std::vector<std::string> FieldsOf(const std::string& resource) {
    app::TProductInfo info;
    info.Parse(resource.data(), resource.size());
    std::vector<std::string> fields;
    // The table of member pointers sets the order, so the expected lists in these tests must
    // follow it. Each text is copied into a string, so the result does not depend on info, which
    // ends with this function.
    for (const char* app::TProductInfo::*field : app::kProductFields) fields.emplace_back(info.*field);
    return fields;
}

// Ties two sets of defaults together: those a description takes for keys that are left out and
// those of a TProductInfo made without one. A default changed on one side alone makes the encoded
// bytes differ.
TEST(ProductDescription, TheSamplesNameAloneGivesTheSampleSetup) {
    TProblems problems;
    TDescription d = setup_product::ParseDescription("name = Quillon\n", "quillon.product", problems);
    setup_product::CheckDescription(d, kEntries, "quillon.product", "the sample product", problems);
    EXPECT_EQ(problems, TProblems{});
    EXPECT_EQ(setup_product::ProductResource(d), app::EncodeProductInfo(app::TProductInfo{}));
}

TEST(ProductDescription, TheVendorsTextsAndNames) {
    TProblems problems;
    // Several habits of hand-written files in one text: a mark before the first key, a comment
    // after blanks, no blanks around an equals sign, slashes in paths and a blank at the end of a
    // value. None may cause a problem or end up in a value.
    TDescription d = setup_product::ParseDescription(
        "\xEF\xBB\xBF" "name = Caf\xC3\xA9 Photo \r\n"  // a byte-order mark, Windows line ends, UTF-8
        "   # a comment after blanks\r\n"
        "version=\r\n"
        "company = Acme\r\n"
        "folder = D:/Apps/Caf\xC3\xA9\r\n"
        "program = bin/PHOTO.EXE\r\n"
        "shortcut = Caf\xC3\xA9 Photo 4.1\r\n"
        "readme =\r\n"
        "keep = data\\PREFS.INI\r\n"
        "keep-question = Keep your preferences? \r\n",
        "cafe.product", problems);
    // This must run before the resource is made. It alone is given the entries, so it is here that
    // bin/PHOTO.EXE becomes the stored Bin\Photo.exe; the description is therefore not const.
    setup_product::CheckDescription(d, kEntries, "cafe.product", "/src", problems);
    EXPECT_EQ(problems, TProblems{});
    // The letter that takes two bytes in the description, C3 A9, is the single byte E9 in the
    // resource. The name of the folder is the last part of its path. The id drops that letter and
    // the blank, as neither is an ASCII letter or digit, which leaves CafPhoto.
    EXPECT_EQ(FieldsOf(setup_product::ProductResource(d)),
              (std::vector<std::string>{
                  "Caf\xE9 Photo",  // no version: the name alone
                  "Caf\xE9 Photo Setup",
                  "Welcome to Caf\xE9 Photo Setup!",
                  "This program will install Caf\xE9 Photo on your system.",
                  "by: Acme",
                  "Caf\xE9 Photo Setup Complete.",
                  "D:\\Apps\\Caf\xE9",
                  "Caf\xE9",
                  "Caf\xE9 Photo 4.1",
                  "Bin\\Photo.exe",  // the entry's own spelling
                  "",                // no README
                  "Data\\prefs.ini",
                  "Keep your preferences?",
                  "CafPhoto",  // the id: the name's ASCII letters and digits
                  "",
                  "Acme",
                  "",  // no web page
                  "machine",
              }));
}

// A version resource read back as Windows reads it: the blocks, each within the one that
// holds it and on a 32-bit boundary, and the strings of its string table (in UTF-8).
struct TVersionInfo {
    std::string problem;  // empty: read
    std::string fixedSignature;
    // Keyed by name, so comparing two maps ignores the order in which the file stores its strings
    // but notices one that is missing or extra.
    std::map<std::string, std::string> strings;
};

// Two bytes, the low one first: BD 04 gives 0x04BD. The casts to unsigned char matter, because a
// plain char may be signed and a byte from 0x80 up would then fill the upper bits. Nothing is
// checked here, so the caller must know that both bytes lie within the string.
unsigned WordAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// UTF-16 (little-endian words, up to a zero) in UTF-8.
std::string Utf8Of(const std::string& bytes, std::size_t at, std::size_t end, std::size_t& after) {
    std::string out;
    // Appends one character in one to four bytes, six bits to each byte after the first. The euro
    // sign U+20AC takes the three-byte branch: 0xE0 | 2 is E2, the middle six bits give 82 and the
    // last six give AC. Shifts bind tighter than & and |, so the expressions need no more
    // parentheses.
    const auto put = [&](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    // Going on only while a whole word fits before the end keeps WordAt within the bytes, even
    // when the text has no closing zero.
    for (; at + 2 <= end; at += 2) {
        char32_t c = WordAt(bytes, at);
        if (c == 0) break;
        // Characters past 16 bits are stored as two words. D83D DCF7 gives 0x10000 + (0x3D << 10)
        // + 0xF7 = 0x1F4F7. The second word is looked at only when it lies before the end, and it
        // is skipped here in addition to the loop's own step. A half without its partner is
        // encoded as it stands.
        if (c >= 0xD800 && c < 0xDC00 && at + 4 <= end && WordAt(bytes, at + 2) >= 0xDC00 && WordAt(bytes, at + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (WordAt(bytes, at + 2) - 0xDC00);
            at += 2;
        }
        put(c);
    }
    // At a closing zero this is the place just behind it. When the text ran to the end without
    // one, it is a place past the end, which ReadBlock refuses and which does not fit a string's
    // stated length either.
    after = at + 2;
    return out;
}

// Where the parts of one block lie, as offsets from the start of the whole resource. The value and
// the children are rounded up to a multiple of 4, while the end is exact, so whoever goes on to
// the next block must round it. The value's length counts words when type is 1 (text) and bytes
// otherwise.
struct TBlock {
    std::string key;
    std::size_t value, valueLength, type, children, end;
};

// The block at `at`, which must end by `end`; false when it does not.
bool ReadBlock(const std::string& bytes, std::size_t at, std::size_t end, TBlock& block) {
    // Three words, the length, the value's length and the type, must fit before they are read.
    if (at % 4 != 0 || at + 6 > end) return false;
    block.end = at + WordAt(bytes, at);
    block.valueLength = WordAt(bytes, at + 2);
    block.type = WordAt(bytes, at + 4);
    // A block may not reach past the one that holds it. It may not be shorter than its own head
    // either: a length of zero would keep the loops in ReadVersionInfo at the same place for good.
    if (block.end > end || block.end < at + 6) return false;
    // The key is read up to the end of this block, so the end has to be set and checked first. The
    // call also leaves the position behind the key's zero in the value's offset, which the next
    // line rounds up: VS_VERSION_INFO with its zero takes 32 bytes from offset 6, so 38 becomes
    // 40.
    block.key = Utf8Of(bytes, at + 6, block.end, block.value);
    block.value = (block.value + 3) / 4 * 4;
    // A text's length is doubled to bytes before it is added. For the root, 40 + 52 = 92 is
    // already a multiple of 4, so its children begin there.
    block.children = (block.value + (block.type == 1 ? 2 * block.valueLength : block.valueLength) + 3) / 4 * 4;
    // The children's offset may pass the exact end by the padding, since the last block need not
    // count the bytes that fill it up. Comparing it with the bare end would refuse a text whose
    // length is not a multiple of 4.
    return block.value <= block.end && block.children <= (block.end + 3) / 4 * 4;
}

// Walks the blocks from the outside in and stops at the first one that does not fit, with the
// reason in problem. Strings read before that stay in the result, so a caller must look at problem
// first.
TVersionInfo ReadVersionInfo(const std::string& bytes) {
    TVersionInfo info;
    TBlock root;
    // The root has to cover the file exactly, which also catches bytes left over behind it.
    // ReadBlock comes first in the condition because root is not filled in otherwise, and the
    // value's length is checked before its first four bytes are taken below.
    if (!ReadBlock(bytes, 0, bytes.size(), root) || root.key != "VS_VERSION_INFO" || root.valueLength != 52 ||
        root.end != bytes.size()) {
        info.problem = "no VS_VERSION_INFO block the size of the file";
        return info;
    }
    info.fixedSignature = bytes.substr(root.value, 4);
    for (std::size_t at = root.children; at < root.end;) {
        TBlock child;
        if (!ReadBlock(bytes, at, root.end, child)) {
            info.problem = "a block outside VS_VERSION_INFO";
            return info;
        }
        // Other blocks are checked for fitting into the root and then passed over. Of the string
        // tables, the first one is read and must have the expected key.
        if (child.key == "StringFileInfo") {
            TBlock table;
            if (!ReadBlock(bytes, child.children, child.end, table) || table.key != "040904E4") {
                info.problem = "no string table 040904E4";
                return info;
            }
            for (std::size_t s = table.children; s < table.end;) {
                TBlock string;
                // The table's end is the limit, so a string that runs over into what follows the
                // table is reported even when it still lies within the file.
                if (!ReadBlock(bytes, s, table.end, string) || string.type != 1) {
                    info.problem = "a string outside its table";
                    return info;
                }
                std::size_t after = 0;
                const std::string value = Utf8Of(bytes, string.value, string.end, after);
                // The stated length must count the closing zero: 2.03 takes five words, so its end
                // lies 10 bytes behind its start. A wrong count is noted, but reading goes on, as
                // the block's own end still leads to the next string.
                if (after != string.value + 2 * string.valueLength) info.problem = "the length of " + string.key;
                info.strings[string.key] = value;
                // The next string begins on a 32-bit boundary, while this one's end may lie two
                // bytes before it.
                s = (string.end + 3) / 4 * 4;
            }
        }
        at = (child.end + 3) / 4 * 4;
    }
    return info;
}

// The version resource's strings: the description's, with the copyright when there is one
// and the setup's file name.
TEST(ProductDescription, VersionResourceStrings) {
    using TStrings = std::map<std::string, std::string>;
    const TStrings sample = {{"CompanyName", "Kestrova, Inc."}, {"FileDescription", "Quillon Setup"},
                             {"FileVersion", "2.03"},           {"OriginalFilename", "setup.exe"},
                             {"ProductName", "Quillon"},        {"ProductVersion", "2.03"}};
    // The euro sign is a character that Windows-1252 has and plain ASCII lacks, so the company's
    // name shows that the text survives the way into the resource and back. The version is not a
    // plain number, and the strings must give it as it was written.
    const std::string acme = "name = Acme Photo\nversion = 4.1 beta\ncompany = Acme \xE2\x82\xAC Ltd.\nprogram = Bin\\Photo.exe\n";
    TStrings acmeStrings = {{"CompanyName", "Acme \xE2\x82\xAC Ltd."}, {"FileDescription", "Acme Photo Setup"},
                            {"FileVersion", "4.1 beta"},               {"OriginalFilename", "setup.exe"},
                            {"ProductName", "Acme Photo"},             {"ProductVersion", "4.1 beta"}};
    // The map is taken by value, so the caller's one stays as it is and a row states just what
    // differs from it.
    const auto with = [](TStrings strings, const std::string& key, const std::string& value) {
        strings[key] = value;
        return strings;
    };
    struct Case {
        std::string text;  // empty: the sample's identity, without a description
        const char* fileName;  // null: the default
        TStrings strings;
        const char* what;
    };
    // The file name is what follows the last slash or backslash of the path given. It does not
    // have to fit the setup's code page, unlike the description's values. A name that is not valid
    // UTF-8, such as one with a lone E9 byte before the dot, is read as Windows-1252.
    const Case cases[] = {
        {"", nullptr, sample, "the sample's: no copyright"},
        {acme, nullptr, acmeStrings, "a vendor's without a copyright"},
        {acme + "copyright = \"\"\n", nullptr, acmeStrings, "an empty copyright: none"},
        {acme + "copyright = \xC2\xA9 2024 Acme \xE2\x82\xAC Ltd.\n", nullptr,
         with(acmeStrings, "LegalCopyright", "\xC2\xA9 2024 Acme \xE2\x82\xAC Ltd."), "a copyright in Windows-1252"},
        {acme, "acme-photo-4.1.exe", with(acmeStrings, "OriginalFilename", "acme-photo-4.1.exe"), "a file name"},
        {acme, "/out/dist/Acme Setup.exe", with(acmeStrings, "OriginalFilename", "Acme Setup.exe"), "a path's file"},
        {acme, "out\\acme.exe", with(acmeStrings, "OriginalFilename", "acme.exe"), "a Windows path's file"},
        {acme, "", acmeStrings, "an empty file name: setup.exe"},
        {acme, "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7.exe",
         with(acmeStrings, "OriginalFilename", "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7.exe"),
         "a UTF-8 file name, beyond Windows-1252 and the 16-bit characters"},
        {acme, "caf\xE9.exe", with(acmeStrings, "OriginalFilename", "caf\xC3\xA9.exe"),
         "a byte that is no UTF-8: a Windows-1252 character"},
    };
    for (const Case& c : cases) {
        TProblems problems;
        TDescription d;
        // Without a text the description stays as it was constructed, which must give the sample's
        // strings with no reading or checking at all.
        if (!c.text.empty()) {
            d = setup_product::ParseDescription(c.text, "acme.product", problems);
            setup_product::CheckDescription(d, kEntries, "acme.product", "/src", problems);
        }
        // Stops the test here, since the strings of a description that was refused would say
        // nothing about the resource.
        ASSERT_EQ(problems, TProblems{}) << c.what;
        // The call without a second argument tests the default file name, which a null pointer
        // passed on could not do.
        const std::string resource =
            c.fileName == nullptr ? setup_product::VersionResource(d) : setup_product::VersionResource(d, c.fileName);
        const TVersionInfo info = ReadVersionInfo(resource);
        EXPECT_EQ(info.problem, "") << c.what;
        // The signature 0xFEEF04BD with its low byte first, as it lies in the file.
        EXPECT_EQ(info.fixedSignature, "\xBD\x04\xEF\xFE") << c.what;
        EXPECT_EQ(info.strings, c.strings) << c.what;
    }
}

// The entry's id, its web page, the scope and the folders that each scope takes: what
// the PRODUCT resource gets of them.
TEST(ProductDescription, EntryKeysAndKnownFolders) {
    // The fields after lines are what the PRODUCT resource must hold. The description in every row
    // begins with the same three good lines, so a difference between rows comes from lines alone.
    struct Case {
        std::string lines;  // after "name = Acme Photo-2 (x64)_b.1"
        const char* destination;
        const char* folderName;
        const char* id;
        const char* url;
        const char* scope;
        const char* what;
    };
    // The id made from the name drops blanks and parentheses: Acme Photo-2 (x64)_b.1 becomes
    // AcmePhoto-2x64_b.1. An id that is given keeps its blank. The scope decides the default
    // folder, and a known folder stays in braces in the resource, with slashes turned into
    // backslashes. A literal folder is accepted for a user's setup as well.
    const Case cases[] = {
        {"", "C:\\Program Files\\Acme Photo-2 (x64)_b.1", "Acme Photo-2 (x64)_b.1", "AcmePhoto-2x64_b.1", "", "machine",
         "the defaults: the id keeps letters, digits, '.', '-' and '_'"},
        {"id = Acme.Photo 4\nurl = https://acme.example/photo?x=1\n", "C:\\Program Files\\Acme Photo-2 (x64)_b.1",
         "Acme Photo-2 (x64)_b.1", "Acme.Photo 4", "https://acme.example/photo?x=1", "machine",
         "an id and a web page as given"},
        {"url = HTTP://acme.example\n", "C:\\Program Files\\Acme Photo-2 (x64)_b.1", "Acme Photo-2 (x64)_b.1",
         "AcmePhoto-2x64_b.1", "HTTP://acme.example", "machine", "the scheme in any letter case"},
        {"scope = machine\nfolder = {ProgramFiles}/Acme/Photo\n", "{ProgramFiles}\\Acme\\Photo", "Photo",
         "AcmePhoto-2x64_b.1", "", "machine", "below the Program Files folder"},
        {"scope = user\n", "{LocalAppData}\\Programs\\Acme Photo-2 (x64)_b.1", "Acme Photo-2 (x64)_b.1",
         "AcmePhoto-2x64_b.1", "", "user", "a user's setup: below the local application data"},
        {"scope = user\nfolder = {LocalAppData}\\Acme\n", "{LocalAppData}\\Acme", "Acme", "AcmePhoto-2x64_b.1", "",
         "user", "a user's folder of its own"},
        {"scope = user\nfolder = D:\\Tools\\Acme\n", "D:\\Tools\\Acme", "Acme", "AcmePhoto-2x64_b.1", "", "user",
         "a user's setup into a literal folder"},
    };
    for (const Case& c : cases) {
        TProblems problems;
        TDescription d = setup_product::ParseDescription(
            "name = Acme Photo-2 (x64)_b.1\nversion = 4.1.7\nprogram = Bin\\Photo.exe\n" + c.lines, "acme.product", problems);
        setup_product::CheckDescription(d, kEntries, "acme.product", "/src", problems);
        EXPECT_EQ(problems, TProblems{}) << c.what;
        app::TProductInfo info;
        const std::string resource = setup_product::ProductResource(d);
        // The resource is read back with the program's own parser, so a field passes only if
        // writing and reading agree on it.
        info.Parse(resource.data(), resource.size());
        EXPECT_STREQ(info.Destination, c.destination) << c.what;
        EXPECT_STREQ(info.FolderName, c.folderName) << c.what;
        EXPECT_STREQ(info.Id, c.id) << c.what;
        EXPECT_STREQ(info.Url, c.url) << c.what;
        EXPECT_STREQ(info.Scope, c.scope) << c.what;
        EXPECT_STREQ(info.Version, "4.1.7") << c.what;
    }
}

// The manifest asks for an administrator's rights, or for a user's setup for none; a
// source that asks for no rights is refused.
TEST(ProductDescription, ManifestForTheScope) {
    // The element in front and the uiAccess attribute must come through unchanged, which shows
    // that the level alone is replaced and the manifest is not written anew.
    const std::string source = "<a/><requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>";
    struct Case {
        const char* scope;
        std::string source;
        bool ok;
        std::string manifest;
    };
    // For a machine the source is returned as it is. The last source has no requireAdministrator
    // to replace, so a user's setup is refused although the level there is already asInvoker.
    const Case cases[] = {
        {"machine", source, true, source},
        {"user", source, true, "<a/><requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"},
        {"user", "<requestedExecutionLevel level=\"asInvoker\"/>", false, ""},
    };
    for (const Case& c : cases) {
        TProblems problems;
        const TDescription d = setup_product::ParseDescription(std::string("name = Acme\nscope = ") + c.scope + "\n",
                                                               "acme.product", problems);
        std::string manifest;
        // The result tells whether the manifest may be used; after a refusal the text is not
        // looked at. The scope comes from reading alone, so no check against entries is needed
        // first.
        EXPECT_EQ(setup_product::SetupManifest(d, c.source, manifest), c.ok) << c.scope;
        if (c.ok) {
            EXPECT_EQ(manifest, c.manifest) << c.scope;
        }
    }
}

TEST(ProductDescription, DefaultsFromTheName) {
    TProblems problems;
    // The folder and the shortcut's name are asked for before any check has run, so both must
    // follow from the name as it was read.
    TDescription d = setup_product::ParseDescription("name = Acme\n", "acme.product", problems);
    EXPECT_EQ(setup_product::InstallFolder(d), "C:\\Program Files\\Acme");
    EXPECT_EQ(setup_product::ShortcutName(d), "Acme");
    // The other keys keep the sample's values: the program must then be in the folder.
    setup_product::CheckDescription(d, {"readme.txt", "SITES.INI"}, "acme.product", "/src/acme", problems);
    // The message has no line number because the description has no line for the program. It says
    // instead where the name comes from and how to ask for none.
    EXPECT_EQ(problems, TProblems{"acme.product: program 'QUILLON.EXE' is not a file in /src/acme (the sample's "
                                  "value: name the file, or write 'program =' for none)"});
    // With no program, no shortcut is made: its name is not checked.
    TProblems none;
    // A question mark cannot stand in a file name, so this name would be refused both as a
    // shortcut and as a default folder. The folder is given to leave the shortcut as the one thing
    // that could fail. An empty program means none, unlike a missing key, which would bring back
    // the sample's.
    TDescription noProgram = setup_product::ParseDescription("name = A?\nfolder = C:\\A\nprogram =\n", "a", none);
    setup_product::CheckDescription(noProgram, kEntries, "a", "/src", none);
    EXPECT_EQ(none, TProblems{});
}

}  // namespace
