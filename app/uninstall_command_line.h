// The command line of Uninstall.exe, read as setup.exe's is (app/setup_command_line.h:
// the same rules, the same problems, the reader of a table). A person or a deployment
// tool gives it
//
//     /S           removes the product without a window (no question, no progress, no
//                  completion message); the exit code tells how it went
//     /LOG=FILE    writes every step and every error to FILE (UTF-8)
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
// N is the handle's value in decimal. The three come together or not at all. Anything
// else is a malformed command line, exit code 1639. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/setup_command_line.h"

namespace app {

namespace texts {
// The problems that only the uninstaller's line can have.
inline constexpr const char* kNotAHandle = "the switch %s takes a handle's number";
inline constexpr const char* kHandOverIncomplete = "the switches /_FOLDER=, /_WAIT= and /_PIPE= go together";
}  // namespace texts

// Uninstall.exe's switches, by row: the person's first, the copy's after them.
enum TUninstallSwitch : std::size_t { kUninstallSilent, kUninstallLog, kUninstallFolder, kUninstallWait, kUninstallPipe };

inline constexpr TSwitch kUninstallSwitches[] = {
    {"S", TSwitchForm::Flag, "/S", "removes the product without a window"},
    {"LOG", TSwitchForm::Value, "/LOG=FILE", "writes every step and every error to FILE (UTF-8)"},
    {"_FOLDER", TSwitchForm::Value, "", ""},
    {"_WAIT", TSwitchForm::Value, "", ""},
    {"_PIPE", TSwitchForm::Value, "", ""},
};

// The switches that the help of a malformed line lists: the person's (not the internal ones).
inline constexpr std::span<const TSwitch> kUninstallHelpSwitches{kUninstallSwitches, kUninstallFolder};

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

// The copy's arguments: the internal switches, then the uninstaller's own arguments as
// they were given (already read without a problem).
std::string HandOverArguments(const THandOver& handOver, std::string_view arguments);

}  // namespace app
