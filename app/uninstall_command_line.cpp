/*
 * Reads the uninstaller's arguments into a TUninstallCommandLine and writes the arguments for its
 * temporary copy. ReadSwitches splits the line by the switch table; the checks that tie the three
 * hand-over switches together are made here, and the first problem found is the one kept.
 * HandOverArguments takes its switch names from the same table, so writer and reader cannot drift
 * apart.
 */
#include "app/uninstall_command_line.h"

#include <charconv>

#include "app/install_logic.h"

namespace app {

namespace {

// A handle's number: decimal digits that fit 32 bits.
std::optional<std::uint32_t> HandleNumber(const std::string& text) {
    std::uint32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The second test refuses text with a tail, such as "12x"; the first refuses empty text and
    // 4294967296, one past the range.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string SwitchName(TUninstallSwitch row) { return std::string("/") + kUninstallSwitches[row].name; }

}  // namespace

TUninstallCommandLine ReadUninstallCommandLine(std::string_view arguments) {
    TSwitchValues read = ReadSwitches(arguments, kUninstallSwitches);
    TUninstallCommandLine line;
    line.silent = read.values[kUninstallSilent].given;
    line.logFile = std::move(read.values[kUninstallLog].text);
    line.problem = std::move(read.problem);

    const bool folder = read.values[kUninstallFolder].given;
    // Equal to both others means all three agree: folder and wait without pipe fails on the second
    // comparison.
    if (folder != read.values[kUninstallWait].given || folder != read.values[kUninstallPipe].given) {
        if (line.problem.empty()) line.problem = texts::kHandOverIncomplete;
    } else if (folder) {
        const std::optional<std::uint32_t> wait = HandleNumber(read.values[kUninstallWait].text);
        const std::optional<std::uint32_t> pipe = HandleNumber(read.values[kUninstallPipe].text);
        if (!wait || !pipe) {
            if (line.problem.empty())
                line.problem = FormatText(texts::kNotAHandle, SwitchName(wait ? kUninstallPipe : kUninstallWait));
        } else {
            // Filled even when ReadSwitches reported a problem, so problem has to be looked at
            // first.
            line.handOver = THandOver{std::move(read.values[kUninstallFolder].text), *wait, *pipe};
        }
    }
    return line;
}

std::string HandOverArguments(const THandOver& handOver, std::string_view arguments) {
    std::string line = SwitchName(kUninstallFolder) + "=\"" + handOver.folder + "\" " + SwitchName(kUninstallWait) +
                       '=' + std::to_string(handOver.originalProcess) + ' ' + SwitchName(kUninstallPipe) + '=' +
                       std::to_string(handOver.pipe);
    if (!arguments.empty()) {
        line += ' ';
        line += arguments;
    }
    return line;
}

}  // namespace app
