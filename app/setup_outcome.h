// How a run of a setup program ends, and the exit code that tells it, as Windows
// Installer numbers them (so that deployment tools read them as they read an MSI's).
// A silent run (/S) returns the code of its outcome; an interactive run ends with 0
// whatever happened, apart from a command line it cannot read. The table is the one
// place of the codes and of the words the log gives each outcome.
#pragma once

#include <iterator>

namespace app {

enum class TOutcome {
    Completed,       // the installation (or uninstall) went through to its end
    Cancelled,       // it was asked to end before its end, or a question was answered No
    Failed,          // an error stopped it; the log holds its message
    NewerInstalled,  // a newer version of the product is installed (the upgrade's check)
    BadCommandLine,  // an unknown switch or a malformed command line
};

struct TOutcomeRow {
    TOutcome outcome;
    int exitCode;
    const char* words;  // in the log's last line
};

inline constexpr TOutcomeRow kOutcomes[] = {
    {TOutcome::Completed, 0, "completed"},                                // ERROR_SUCCESS
    {TOutcome::Cancelled, 1602, "cancelled"},                             // ERROR_INSTALL_USEREXIT
    {TOutcome::Failed, 1603, "failed"},                                   // ERROR_INSTALL_FAILURE
    {TOutcome::NewerInstalled, 1638, "a newer version is installed"},     // ERROR_PRODUCT_VERSION
    {TOutcome::BadCommandLine, 1639, "the command line is not understood"},  // ERROR_INVALID_COMMAND_LINE
};

constexpr const TOutcomeRow& OutcomeRow(TOutcome outcome) {
    for (const TOutcomeRow& row : kOutcomes)
        if (row.outcome == outcome) return row;
    return kOutcomes[std::size(kOutcomes) - 1];
}

// The exit code of a silent run that ended so.
constexpr int ExitCode(TOutcome outcome) { return OutcomeRow(outcome).exitCode; }

inline constexpr int kInteractiveExitCode = 0;

}  // namespace app
