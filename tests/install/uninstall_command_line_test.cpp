// Uninstall.exe's command line: what a person gives (/S, /LOG=FILE), the internal
// switches that the uninstaller hands its temporary copy, the lines it refuses and the
// help that names its switches.
#include <gtest/gtest.h>

#include <string>

#include "app/uninstall_command_line.h"

namespace {

TEST(UninstallCommandLine, ReadsThePersonsSwitches) {
    struct Case {
        const char* line;
        bool silent;
        const char* logFile;
    };
    for (const Case& c : {Case{"", false, ""}, Case{"/S", true, ""}, Case{"  /s\t", true, ""},
                          Case{"/LOG=C:\\u.log", false, "C:\\u.log"},
                          Case{"/S /log=\"C:\\My logs\\u.log\"", true, "C:\\My logs\\u.log"}}) {
        SCOPED_TRACE(c.line);
        const app::TUninstallCommandLine line = app::ReadUninstallCommandLine(c.line);
        EXPECT_EQ(line.problem, "");
        EXPECT_EQ(line.silent, c.silent);
        EXPECT_EQ(line.logFile, c.logFile);
        EXPECT_FALSE(line.handOver.has_value());
    }
}

TEST(UninstallCommandLine, RefusesWhatItDoesNotKnowNamingIt) {
    struct Case {
        const char* line;
        const char* problem;
    };
    for (const Case& c : {
             Case{"/X", "the switch /X is not known"},
             Case{"/D=C:\\Quillon", "the switch /D=C:\\Quillon is not known"},
             Case{"Quillon", "Quillon is not a switch (a switch begins with /)"},
             Case{"/S=1", "the switch /S takes no value"},
             Case{"/LOG", "the switch /LOG needs a value after its ="},
             Case{"/LOG=", "the switch /LOG needs a value after its ="},
             Case{"/LOG=\"C:\\u.log", "a quotation mark in /LOG=\"C:\\u.log is not closed"},
             Case{"/S /s", "the switch /s is given twice"},
             // The first problem is the one named; the switches are still read.
             Case{"/X /S /Y", "the switch /X is not known"},
             Case{"/_FOLDER=C:\\Quillon", "the switches /_FOLDER=, /_WAIT= and /_PIPE= go together"},
             Case{"/_FOLDER=C:\\Q /_WAIT=12", "the switches /_FOLDER=, /_WAIT= and /_PIPE= go together"},
             Case{"/_FOLDER=C:\\Q /_WAIT=x12 /_PIPE=8", "the switch /_WAIT takes a handle's number"},
             Case{"/_FOLDER=C:\\Q /_WAIT=12 /_PIPE=-8", "the switch /_PIPE takes a handle's number"},
             Case{"/_FOLDER=C:\\Q /_WAIT=12 /_PIPE=4294967296", "the switch /_PIPE takes a handle's number"},
         }) {
        SCOPED_TRACE(c.line);
        const app::TUninstallCommandLine line = app::ReadUninstallCommandLine(c.line);
        EXPECT_EQ(line.problem, c.problem);
        EXPECT_FALSE(line.handOver.has_value());
    }
    // /S is known even on a line with a problem: the refusal shows no window either.
    EXPECT_TRUE(app::ReadUninstallCommandLine("/X /S /Y").silent);
}

// What the uninstaller hands its copy reads back as the same folder, handles and switches,
// whatever blanks the folder holds.
TEST(UninstallCommandLine, TheHandOverReadsBack) {
    struct Case {
        const char* folder;
        const char* arguments;
        bool silent;
        const char* logFile;
    };
    for (const Case& c : {Case{"C:\\Program Files\\Quillon", "", false, ""},
                          Case{"C:\\Q", "/S /LOG=\"C:\\My logs\\u.log\"", true, "C:\\My logs\\u.log"},
                          Case{"C:\\", "/log=u.log", false, "u.log"}}) {
        SCOPED_TRACE(c.folder);
        const std::string arguments = app::HandOverArguments({c.folder, 0x1F4, 4294967295u}, c.arguments);
        const app::TUninstallCommandLine line = app::ReadUninstallCommandLine(arguments);
        EXPECT_EQ(line.problem, "") << arguments;
        ASSERT_TRUE(line.handOver.has_value()) << arguments;
        EXPECT_EQ(line.handOver->folder, c.folder);
        EXPECT_EQ(line.handOver->originalProcess, 0x1F4u);
        EXPECT_EQ(line.handOver->pipe, 4294967295u);
        EXPECT_EQ(line.silent, c.silent);
        EXPECT_EQ(line.logFile, c.logFile);
    }
}

// A malformed line's message lists the person's switches, never the copy's.
TEST(UninstallCommandLine, TheHelpNamesOnlyThePersonsSwitches) {
    const std::string help = app::CommandLineHelp("the switch /X is not known", app::kUninstallHelpSwitches);
    EXPECT_EQ(help,
              "The command line is not understood: the switch /X is not known.\n\nThe switches:\n"
              "/S   removes the product without a window\n"
              "/LOG=FILE   writes every step and every error to FILE (UTF-8)");
}

}  // namespace
