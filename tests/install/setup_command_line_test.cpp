// setup.exe's command line: the text after the program's name, its switches read
// (letter case, quotation marks, /D= taking the rest of the line) and each kind of
// malformed command line with the problem it names.
#include <gtest/gtest.h>

#include <string>

#include "app/setup_command_line.h"

namespace {

struct Case {
    const char* arguments;
    bool silent;
    const char* logFile;
    const char* destination;  // empty: none given
    const char* problem;  // empty: a sound command line
};

void Check(const Case& c) {
    SCOPED_TRACE(std::string("arguments: [") + c.arguments + "]");
    const app::TSetupCommandLine line = app::ReadSetupCommandLine(c.arguments);
    EXPECT_EQ(line.silent, c.silent);
    EXPECT_EQ(line.logFile, c.logFile);
    EXPECT_EQ(line.destination, c.destination);
    EXPECT_EQ(line.problem, c.problem);
}

TEST(SetupCommandLine, SoundCommandLines) {
    const Case cases[] = {
        {"", false, "", "", ""},
        {"/S", true, "", "", ""},
        {"/s", true, "", "", ""},
        {"  /S\t ", true, "", "", ""},
        {"/log=C:\\setup.log /S", true, "C:\\setup.log", "", ""},
        {"/S\t/LOG=C:\\setup.log", true, "C:\\setup.log", "", ""},
        // A value in quotation marks keeps its blanks; the marks are not part of it.
        {"/LOG=\"C:\\My logs\\setup log.txt\" /S", true, "C:\\My logs\\setup log.txt", "", ""},
        {"/LOG=C:\\\"My logs\"\\setup.txt", false, "C:\\My logs\\setup.txt", "", ""},
        // An interactive run may be logged and given its folder too.
        {"/LOG=setup.log", false, "setup.log", "", ""},
        {"/D=D:\\Apps", false, "", "D:\\Apps", ""},
        // /D= takes the rest of the line as it stands: blanks, marks inside, other switches.
        {"/S /D=C:\\Program Files\\Quillon", true, "", "C:\\Program Files\\Quillon", ""},
        {"/S /d=C:\\some folder\\x", true, "", "C:\\some folder\\x", ""},
        {"/S /D=C:\\x /LOG=C:\\l.txt", true, "", "C:\\x /LOG=C:\\l.txt", ""},
        {"/S /D=C:\\a\"b", true, "", "C:\\a\"b", ""},
        {"/S /D=C:\\Caf\xE9  \t", true, "", "C:\\Caf\xE9", ""},
        // One pair of marks around all of it is not part of the path.
        {"/S /D=\"C:\\Program Files\\Quillon\"", true, "", "C:\\Program Files\\Quillon", ""},
        {"/S /D=\"C:\\Program Files\\Quillon\"  ", true, "", "C:\\Program Files\\Quillon", ""},
        {"/S /D=\"C:\\x\" \"D:\\y\"", true, "", "C:\\x\" \"D:\\y", ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST(SetupCommandLine, MalformedCommandLinesNameTheirFirstProblem) {
    const Case cases[] = {
        {"/X", false, "", "", "the switch /X is not known"},
        {"/SILENT", false, "", "", "the switch /SILENT is not known"},
        {"/", false, "", "", "the switch / is not known"},
        {"/Q=1 /S", true, "", "", "the switch /Q=1 is not known"},
        {"/\"S\"", false, "", "", "the switch /\"S\" is not known"},
        // The reading goes on past a problem: /S and /LOG= are known all the same.
        {"/S /X /LOG=C:\\l.txt", true, "C:\\l.txt", "", "the switch /X is not known"},
        {"/X /Y", false, "", "", "the switch /X is not known"},
        {"S", false, "", "", "S is not a switch (a switch begins with /)"},
        {"-S", false, "", "", "-S is not a switch (a switch begins with /)"},
        {"/S \"C:\\some folder\"", true, "", "", "\"C:\\some folder\" is not a switch (a switch begins with /)"},
        {"/S=1", false, "", "", "the switch /S takes no value"},
        {"/S /s", true, "", "", "the switch /s is given twice"},
        {"/LOG=a /LOG=b", false, "a", "", "the switch /LOG is given twice"},
        {"/LOG", false, "", "", "the switch /LOG needs a value after its ="},
        {"/LOG= /S", true, "", "", "the switch /LOG needs a value after its ="},
        {"/LOG=\"\"", false, "", "", "the switch /LOG needs a value after its ="},
        {"/LOG=\"C:\\My logs\\setup.log /S", false, "", "",
         "a quotation mark in /LOG=\"C:\\My logs\\setup.log /S is not closed"},
        {"\"C:\\x", false, "", "", "a quotation mark in \"C:\\x is not closed"},
        {"/S /D", true, "", "", "the switch /D needs a value after its ="},
        {"/S /D=", true, "", "", "the switch /D needs a value after its ="},
        {"/S /D=   ", true, "", "", "the switch /D needs a value after its ="},
        {"/S /D=\"\"", true, "", "", "the switch /D needs a value after its ="},
    };
    for (const Case& c : cases) Check(c);
}

TEST(SetupCommandLine, TheArgumentsFollowTheProgramsName) {
    struct Row {
        const char* commandLine;
        const char* arguments;
    };
    const Row rows[] = {
        {"\"C:\\Program Files\\Setups\\setup.exe\" /S /D=C:\\x y", "/S /D=C:\\x y"},
        {"\"C:\\Program Files\\Setups\\setup.exe\"", ""},
        {"\"C:\\Program Files\\Setups\\setup.exe\"   /S", "/S"},
        {"setup.exe /S", "/S"},
        {"Z:\\build\\setup.exe\t /LOG=\"C:\\a b.log\"", "/LOG=\"C:\\a b.log\""},
        {"setup.exe", ""},
        {"", ""},
        // A name whose quotation mark is never closed is all there is.
        {"\"C:\\setup.exe /S", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::ArgumentsOf(row.commandLine), row.arguments) << row.commandLine;
}

// The message of a malformed command line: the reason, then every switch with its help.
TEST(SetupCommandLine, TheHelpNamesTheProblemAndEverySwitch) {
    const std::string help = app::CommandLineHelp("the switch /X is not known", app::kSetupSwitches);
    EXPECT_EQ(help.rfind("The command line is not understood: the switch /X is not known.\n\nThe switches:\n", 0), 0u)
        << help;
    for (const char* usage : {"\n/S   installs without a window", "\n/LOG=FILE   writes every step",
                              "\n/D=PATH   installs into PATH"})
        EXPECT_NE(help.find(usage), std::string::npos) << usage;
    EXPECT_EQ(app::CommandLineProblem("the switch /X is not known"),
              "The command line is not understood: the switch /X is not known.");
}

}  // namespace
