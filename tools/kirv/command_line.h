// The whole of a kirv run, for main() and for the tests that run the tool in process:
// the command line read (options.h), its command run, and every error that ends it
// reported. Returns the exit status: 0 success, 1 a data or file error, 2 a usage error.
#pragma once

#include "tools/kirv/console.h"
#include "tools/kirv/placement.h"

namespace kirv {

// `target`: where extract writes; null for the machine's file system (the other commands
// always work on it).
int RunCommandLine(int argc, const char* const* argv, TConsole& console, const TExtractTarget* target = nullptr);

}  // namespace kirv
