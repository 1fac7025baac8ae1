#include "app/uninstall_command_line.h"

#include <charconv>
#include <iterator>

#include "app/install_logic.h"
#include "runtime/ascii.h"

namespace app {

namespace {

// ---- Stand-in until the setup's command-line reader (app/setup_command_line.h,
// ReadSwitches over a table of switches) is merged: the same rules and problems for the
// two forms the uninstaller takes, a flag (/S) and a value (/LOG=FILE). The integrator
// replaces this part with a table of the five switches and ReadSwitches.
namespace standin {

constexpr const char* kUnknownSwitch = "the switch %s is not known";
constexpr const char* kNotASwitch = "%s is not a switch (a switch begins with /)";
constexpr const char* kNoValue = "the switch %s needs a value after its =";
constexpr const char* kFlagWithValue = "the switch %s takes no value";
constexpr const char* kGivenTwice = "the switch %s is given twice";
constexpr const char* kOpenQuote = "a quotation mark in %s is not closed";

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct TSwitchRow {
    const char* name;
    bool takesValue;
};

constexpr TSwitchRow kRows[] = {
    {texts::kSwitchSilent, false}, {texts::kSwitchLog, true},  {texts::kSwitchFolder, true},
    {texts::kSwitchWait, true},    {texts::kSwitchPipe, true},
};
enum TRow : std::size_t { kSilent, kLog, kFolder, kWait, kPipe };

struct TValues {
    std::optional<std::string> values[std::size(kRows)];
    std::string problem;
};

TValues ReadSwitches(std::string_view line) {
    TValues result;
    const auto problem = [&result](const char* text, std::string_view what) {
        if (result.problem.empty()) result.problem = FormatText(text, std::string(what));
    };
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        // One word: to the next blank outside quotation marks, the marks dropped.
        std::string text;
        bool quoted = false;
        std::size_t end = at;
        for (; end < line.size() && (quoted || !IsBlank(line[end])); ++end) {
            if (line[end] == '"') quoted = !quoted;
            else text += line[end];
        }
        const std::string_view raw = line.substr(at, end - at);
        at = end;
        if (raw.front() != '/') {
            problem(quoted ? kOpenQuote : kNotASwitch, raw);
            continue;
        }
        const std::size_t equals = raw.find('=');
        const std::string_view name = raw.substr(1, equals == std::string_view::npos ? raw.npos : equals - 1);
        std::size_t row = 0;
        while (row < std::size(kRows) && !runtime::SameTextAscii(name, kRows[row].name)) ++row;
        if (row == std::size(kRows) || name.find('"') != std::string_view::npos) {
            problem(kUnknownSwitch, raw);
            continue;
        }
        const std::string_view shown = raw.substr(0, 1 + name.size());
        std::optional<std::string> value;
        if (!kRows[row].takesValue) {
            if (equals != std::string_view::npos) problem(kFlagWithValue, shown);
            else value.emplace();
        } else if (equals == std::string_view::npos) {
            problem(kNoValue, shown);
        } else if (quoted) {
            problem(kOpenQuote, raw);
        } else if (std::string given = text.substr(text.find('=') + 1); given.empty()) {
            problem(kNoValue, shown);
        } else {
            value = std::move(given);
        }
        if (value) {
            if (result.values[row]) problem(kGivenTwice, shown);
            else result.values[row] = std::move(value);
        }
    }
    return result;
}

}  // namespace standin

// A handle's number: decimal digits that fit 32 bits.
std::optional<std::uint32_t> HandleNumber(const std::string& text) {
    std::uint32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

TUninstallCommandLine ReadUninstallCommandLine(std::string_view arguments) {
    using namespace standin;
    TValues read = ReadSwitches(arguments);
    TUninstallCommandLine line;
    line.silent = read.values[kSilent].has_value();
    if (read.values[kLog]) line.logFile = std::move(*read.values[kLog]);
    line.problem = std::move(read.problem);

    const bool folder = read.values[kFolder].has_value();
    if (folder != read.values[kWait].has_value() || folder != read.values[kPipe].has_value()) {
        if (line.problem.empty()) line.problem = texts::kHandOverIncomplete;
    } else if (folder) {
        const std::optional<std::uint32_t> wait = HandleNumber(*read.values[kWait]);
        const std::optional<std::uint32_t> pipe = HandleNumber(*read.values[kPipe]);
        if (!wait || !pipe) {
            if (line.problem.empty())
                line.problem = FormatText(texts::kNotAHandle, std::string("/") + (wait ? texts::kSwitchPipe : texts::kSwitchWait));
        } else {
            line.handOver = THandOver{std::move(*read.values[kFolder]), *wait, *pipe};
        }
    }
    return line;
}

std::string_view ArgumentsAfterProgram(std::string_view commandLine) {
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine.front() == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string_view::npos ? commandLine.size() : at + 1;
    }
    while (at < commandLine.size() && !standin::IsBlank(commandLine[at])) ++at;
    while (at < commandLine.size() && standin::IsBlank(commandLine[at])) ++at;
    return commandLine.substr(at);
}

std::string HandOverArguments(const THandOver& handOver, std::string_view arguments) {
    std::string line = std::string("/") + texts::kSwitchFolder + "=\"" + handOver.folder + "\" /" + texts::kSwitchWait +
                       '=' + std::to_string(handOver.originalProcess) + " /" + texts::kSwitchPipe + '=' +
                       std::to_string(handOver.pipe);
    if (!arguments.empty()) {
        line += ' ';
        line += arguments;
    }
    return line;
}

}  // namespace app
