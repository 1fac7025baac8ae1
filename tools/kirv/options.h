// kirv's command line: every command and option defined once (options.cpp, with CLI11)
// and read into TCommandLine. What the commands make of it is RunCommandLine's
// (command_line.cpp). Exit status: 0 success, 1 a data or file error, 2 a usage error.
#pragma once

#include <optional>

#include "tools/kirv/commands.h"
#include "tools/kirv/console.h"

namespace kirv {

inline constexpr int kExitData = 1;
inline constexpr int kExitUsage = 2;

enum class TCommand { Create, List, Test, Extract, Encode, Decode, Verify, Info, Package };

// What the command line gives, option by option, as CLI11 read it.
struct TCommandLine {
    TCommand command = TCommand::Create;
    // Options of every command, given before or after its name.
    bool verbose = false;
    bool quiet = false;
    bool progress = false;
    bool noProgress = false;

    TCreateOptions create;
    bool createKeyGiven = false;
    TListOptions list;
    bool listLong = false;
    bool listNames = false;
    TTestOptions test;
    TExtractOptions extract;
    bool extractForce = false;
    bool extractKeep = false;
    TStreamOptions encode;
    TStreamOptions decode;  // haveCount: -n was given
    TVerifyOptions verify;
    TInfoOptions info;
    TPackageOptions package;
};

// Reads the command line into `line`. Empty when its command is to run; else the exit
// status of what was done instead: help or the version printed (0), a usage error
// reported (2).
std::optional<int> ReadCommandLine(int argc, const char* const* argv, TCommandLine& line, TConsole& console);

}  // namespace kirv
