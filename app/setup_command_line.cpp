/*
 * Turns the text after the program's name into one record for each row of a switch table, in a
 * single pass from left to right. ReadWord cuts the next word; ReadSwitches matches it to a row,
 * then stores its value at that row's index or notes a problem. Malformed input raises no
 * exception here: it comes back as text, which CommandLineProblem and CommandLineHelp build into a
 * message. ReadSetupCommandLine moves the records into named fields by row number.
 */
#include "app/setup_command_line.h"

#include "app/install_logic.h"
#include "runtime/ascii.h"

namespace app {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One word of the command line: from `at` to the next blank outside quotation marks.
struct TWord {
    std::string_view raw;  // as typed
    bool open = false;     // a quotation mark is not closed
};

// From the start of /LOG="C:\My logs\a.log" /S the word runs to the blank after the closing mark.
// An unclosed mark carries it to the end of the line.
TWord ReadWord(std::string_view line, std::size_t at) {
    bool quoted = false;
    std::size_t end = at;
    for (; end < line.size() && (quoted || !IsBlank(line[end])); ++end)
        if (line[end] == '"') quoted = !quoted;
    return {line.substr(at, end - at), quoted};
}

}  // namespace

TSwitchValues ReadSwitches(std::string_view arguments, std::span<const TSwitch> table) {
    TSwitchValues result{std::vector<TSwitchValues::TValue>(table.size()), {}};
    std::size_t at = 0;
    while (at < arguments.size()) {
        if (IsBlank(arguments[at])) {
            ++at;
            continue;
        }
        const TWord word = ReadWord(arguments, at);
        // The word's problem, if it has one, and what the problem names: the word, or the
        // switch as typed without its '='.
        const char* problem = nullptr;
        std::string_view subject = word.raw;
        bool restOfLine = false;
        // The name: up to the '=' or the end of the word.
        const std::size_t equals = word.raw.find('=');
        const std::string_view name = word.raw.substr(1, equals == std::string_view::npos ? word.raw.npos : equals - 1);
        std::size_t row = 0;
        while (row < table.size() && !runtime::SameTextAscii(name, table[row].name)) ++row;
        if (word.raw.front() != '/') {
            problem = word.open ? texts::kOpenQuote : texts::kNotASwitch;
        } else if (row == table.size() || name.find('"') != std::string_view::npos) {
            problem = texts::kUnknownSwitch;
        } else {
            const TSwitch& known = table[row];
            subject = word.raw.substr(0, 1 + name.size());
            std::string value;
            if (known.form == TSwitchForm::Flag) {
                if (equals != std::string_view::npos) problem = texts::kFlagWithValue;
            } else if (equals == std::string_view::npos) {
                problem = texts::kNoValue;
            } else if (known.form == TSwitchForm::RestOfLine) {
                restOfLine = true;
                // Taken from the whole line, since the word stops at the first blank: for
                // /D=C:\Program Files\Quillon the word is only /D=C:\Program.
                std::string_view rest = TrimEnd(arguments.substr(at + equals + 1));
                // The size check keeps a lone quotation mark from counting as both ends of a pair.
                if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
                value = rest;
            } else if (word.open) {
                problem = texts::kOpenQuote;
                subject = word.raw;
            } else {
                // The value without the name, the '=' and the quotation marks (the name
                // has none).
                for (const char c : word.raw.substr(equals + 1))
                    if (c != '"') value += c;
            }
            TSwitchValues::TValue& given = result.values[row];
            // Tested after the marks are removed, so /LOG="" is refused just as /LOG= is.
            if (problem == nullptr && known.form != TSwitchForm::Flag && value.empty()) problem = texts::kNoValue;
            // The first value stays: /LOG=a /LOG=b leaves a in the record and reports the second.
            // A refused switch does not count as given.
            if (problem == nullptr && given.given) problem = texts::kGivenTwice;
            if (problem == nullptr) {
                given.given = true;
                given.text = std::move(value);
            }
        }
        if (problem != nullptr && result.problem.empty()) result.problem = FormatText(problem, subject);
        if (restOfLine) break;
        // The word starts at a character that is not a blank, so it is never empty and the loop
        // moves on.
        at += word.raw.size();
    }
    return result;
}

// For "C:\My Apps\setup.exe" /S the closing mark is found first, then the blank, and /S is left.
// An unclosed mark makes the whole line the name and the result empty. The result is a view, valid
// only as long as the caller's text.
std::string_view ArgumentsOf(std::string_view commandLine) {
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine.front() == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string_view::npos ? commandLine.size() : at + 1;
    }
    while (at < commandLine.size() && !IsBlank(commandLine[at])) ++at;
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    return commandLine.substr(at);
}

std::string CommandLineProblem(const std::string& problem) { return FormatText(texts::kBadCommandLine, problem); }

std::string CommandLineHelp(const std::string& problem, std::span<const TSwitch> table) {
    std::string text = CommandLineProblem(problem);
    text += "\n\n";
    text += texts::kSwitchesHeading;
    for (const TSwitch& row : table) {
        text += '\n';
        text += row.usage;
        text += "   ";
        text += row.help;
    }
    return text;
}

TSetupCommandLine ReadSetupCommandLine(std::string_view arguments) {
    TSwitchValues read = ReadSwitches(arguments, kSetupSwitches);
    TSetupCommandLine line;
    // The TSetupSwitch numbers index the rows of kSetupSwitches, so both must keep the same order;
    // otherwise a value lands in the wrong field.
    line.silent = read.values[kSwitchSilent].given;
    line.logFile = std::move(read.values[kSwitchLog].text);
    line.destination = std::move(read.values[kSwitchDestination].text);
    line.problem = std::move(read.problem);
    return line;
}

}  // namespace app
