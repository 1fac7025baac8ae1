// The command line of Uninstall.exe. A person or a deployment tool gives it
//
//     /S           removes the product without a window (no question, no progress, no
//                  completion message); the exit code tells how it went
//     /LOG=FILE    writes every step and every error to FILE
//
// and the uninstaller adds three internal switches when it starts its temporary copy
// (app/uninstall_relay.h), which no one else gives:
//
//     /_FOLDER=PATH   the installation folder to work on (the copy lies elsewhere)
//     /_WAIT=N        a handle, inherited, to the process of the uninstaller that started
//                     the copy: the copy waits for it to end before it removes that file
//     /_PIPE=N        a handle, inherited, to the write end of the pipe through which the
//                     copy hands its exit code to that process
//
// N is the handle's value in decimal. The three come together or not at all. The rules
// of the setup's command line hold (blanks between switches, names in any letter case, a
// value to the next blank outside quotation marks, which are not part of it); anything
// else is a malformed command line, exit code 1639. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

namespace texts {
inline constexpr const char* kSwitchSilent = "S";
inline constexpr const char* kSwitchLog = "LOG";
inline constexpr const char* kSwitchFolder = "_FOLDER";
inline constexpr const char* kSwitchWait = "_WAIT";
inline constexpr const char* kSwitchPipe = "_PIPE";
// The problems that only the uninstaller's line can have.
inline constexpr const char* kNotAHandle = "the switch %s takes a handle's number";
inline constexpr const char* kHandOverIncomplete = "the switches /_FOLDER=, /_WAIT= and /_PIPE= go together";
// The message of a malformed line: its problem put in, then the switches.
inline constexpr const char* kUninstallBadCommandLine = "The command line is not understood: %s.";
inline constexpr const char* kUninstallUsage =
    "/S   removes the product without a window\n"
    "/LOG=FILE   writes every step and every error to FILE";
}  // namespace texts

// What the uninstaller started as a copy is handed.
struct THandOver {
    std::string folder;
    std::uint32_t originalProcess = 0;
    std::uint32_t pipe = 0;
};

struct TUninstallCommandLine {
    bool silent = false;
    std::string logFile;                // empty: no log
    std::optional<THandOver> handOver;  // the copy's; none in the uninstaller itself
    std::string problem;                // empty: the line is sound
};

TUninstallCommandLine ReadUninstallCommandLine(std::string_view arguments);

// The text after the program's name in the process's whole command line: the name runs
// to the first blank, or, when it begins with a quotation mark, to the first blank after
// the closing one; the blanks after it are skipped. (Stand-in for the setup's
// ArgumentsOf, app/setup_command_line.h, until that is merged.)
std::string_view ArgumentsAfterProgram(std::string_view commandLine);

// The copy's arguments: the internal switches, then the uninstaller's own arguments as
// they were given (already read without a problem).
std::string HandOverArguments(const THandOver& handOver, std::string_view arguments);

}  // namespace app
