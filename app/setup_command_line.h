// The command line of the setup programs: switches read from the text after the
// program's name, by a table of the switches a program takes (one row a switch, with its
// help text), so that each program has its own table and one reader. Portable.
//
// The rules, as NSIS installers read their command lines:
// - Switches are separated by blanks (spaces or tabs) and begin with '/'; their names are
//   compared without regard to ASCII letter case (/s is /S, /log= is /LOG=).
// - A flag (/S) stands alone: /S=1 is refused.
// - A value (/LOG=FILE) runs to the next blank outside quotation marks; the marks are
//   not part of it (/LOG="C:\My logs\setup.log"). A mark left open is refused.
// - The rest of the line (/D=PATH) takes everything after its '=' as it stands, blanks,
//   quotation marks and what looks like other switches included: it must be the last.
//   Blanks at its end are dropped, and so is one pair of quotation marks around all of it
//   (/D="C:\Program Files\Quillon" is C:\Program Files\Quillon).
// - Anything else is a malformed command line: an unknown switch, a bare word, a value
//   switch with nothing after its '=' (or without its '='), a switch given twice. The
//   reading goes on past the first problem, so that /S and /LOG= are known even then.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class TSwitchForm {
    Flag,       // /NAME
    Value,      // /NAME=VALUE
    RestOfLine  // /NAME=VALUE TO THE END OF THE LINE
};

struct TSwitch {
    const char* name;  // between the '/' and the '=' (or the blank)
    TSwitchForm form;
    const char* usage;  // as the help shows it: "/LOG=FILE"
    const char* help;
};

// The problems of a command line, and the message that shows one: the fixed texts.
namespace texts {
inline constexpr const char* kUnknownSwitch = "the switch %s is not known";
inline constexpr const char* kNotASwitch = "%s is not a switch (a switch begins with /)";
inline constexpr const char* kNoValue = "the switch %s needs a value after its =";
inline constexpr const char* kFlagWithValue = "the switch %s takes no value";
inline constexpr const char* kGivenTwice = "the switch %s is given twice";
inline constexpr const char* kOpenQuote = "a quotation mark in %s is not closed";
inline constexpr const char* kBadCommandLine = "The command line is not understood: %s.";
inline constexpr const char* kSwitchesHeading = "The switches:";
}  // namespace texts

// What a command line gave.
struct TSwitchValues {
    struct TValue {
        bool given = false;
        std::string text;  // empty for a flag
    };
    // For each row of the table, by its index.
    std::vector<TValue> values;
    // The first problem (one of the texts above, the switch or word put in), or empty.
    std::string problem;
};

// Reads the switches of the text after the program's name.
TSwitchValues ReadSwitches(std::string_view arguments, std::span<const TSwitch> table);

// The text after the program's name in the process's whole command line (as
// GetCommandLineA gives it): the name runs to the first blank, or, when it begins with a
// quotation mark, to the first blank after the closing one; the blanks after it are skipped.
std::string_view ArgumentsOf(std::string_view commandLine);

// The one-line reason for a problem: "The command line is not understood: PROBLEM."
std::string CommandLineProblem(const std::string& problem);
// The message of a malformed command line: its reason, then each switch of the table
// with its help, one a line.
std::string CommandLineHelp(const std::string& problem, std::span<const TSwitch> table);

// ---- setup.exe ----

// setup.exe's switches, by row.
enum TSetupSwitch : std::size_t { kSwitchSilent, kSwitchLog, kSwitchDestination };

inline constexpr TSwitch kSetupSwitches[] = {
    {"S", TSwitchForm::Flag, "/S",
     "installs without a window: the folder is made, replaced files are backed up, the kept file "
     "is kept, the shortcut is added, the README is not opened"},
    {"LOG", TSwitchForm::Value, "/LOG=FILE", "writes every step and every error to FILE (UTF-8)"},
    {"D", TSwitchForm::RestOfLine, "/D=PATH",
     "installs into PATH; the last switch: the rest of the line, no quotation marks needed"},
};

struct TSetupCommandLine {
    bool silent = false;
    std::string logFile;      // empty: no log
    std::string destination;  // /D=; empty: the folder the product proposes
    std::string problem;      // empty: the command line is sound
};

TSetupCommandLine ReadSetupCommandLine(std::string_view arguments);

}  // namespace app
