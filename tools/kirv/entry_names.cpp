#include "tools/kirv/entry_names.h"

#include <cstdio>
#include <string_view>

#include "tools/kirv/platform.h"

namespace kirv {

namespace {

// The length of the UTF-8 sequence at `at` when it encodes a character that steers a
// terminal's display: a C1 control (U+0080-009F) or a bidirectional control (U+061C,
// U+200E-200F, U+202A-202E, U+2066-2069), which can make a name read backwards; else 0.
std::size_t DisplayControlLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2);
    if (b0 == 0xC2 && b1 >= 0x80 && b1 <= 0x9F) return 2;
    if (b0 == 0xD8 && b1 == 0x9C) return 2;
    if (b0 == 0xE2 && b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) return 3;
    if (b0 == 0xE2 && b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return 3;
    return 0;
}

void AppendEscaped(std::string& out, unsigned char b) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(b));
    out += hex;
}

}  // namespace

namespace {

char Folded(char c) { return c == '/' ? '\\' : codec::FoldedNameByte(c); }

// One part of a pattern (no separator in it) against one part of a name. Its runs between
// '*'s are found in order, each where it first fits after the run before: the first run at
// the part's start, the last at its end. A run found further on could only leave less of
// the name to the runs after it, so this never tries a place twice, and the work is at
// most the name's length times the pattern's, however many '*'s the pattern holds.
bool RunFitsAt(std::string_view run, std::string_view name, std::size_t at) {
    if (at + run.size() > name.size()) return false;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] != '?' && Folded(run[i]) != Folded(name[at + i])) return false;
    }
    return true;
}

bool PartMatches(std::string_view pattern, std::string_view name) {
    const std::size_t firstStar = pattern.find('*');
    if (firstStar == std::string_view::npos) return pattern.size() == name.size() && RunFitsAt(pattern, name, 0);
    const std::string_view first = pattern.substr(0, firstStar);
    const std::size_t lastStar = pattern.rfind('*');
    const std::string_view last = pattern.substr(lastStar + 1);
    if (first.size() + last.size() > name.size()) return false;
    if (!RunFitsAt(first, name, 0) || !RunFitsAt(last, name, name.size() - last.size())) return false;
    const std::size_t end = name.size() - last.size();
    std::size_t at = first.size();
    for (std::size_t p = firstStar + 1; p < lastStar;) {
        const std::size_t star = pattern.find('*', p);
        const std::string_view run = pattern.substr(p, star - p);
        while (at + run.size() <= end && !RunFitsAt(run, name, at)) ++at;
        if (at + run.size() > end) return false;
        at += run.size();
        p = star + 1;
    }
    return true;
}

// The next part of a name or pattern from `at` on, and `at` moved past its separator
// (to npos after the last part).
std::string_view NextPart(std::string_view text, std::size_t& at) {
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(at, end - at);
    at = end < text.size() ? end + 1 : std::string_view::npos;
    return part;
}

}  // namespace

// Neither '*' nor '?' matches a separator, so the pattern's parts match the name's first
// parts one by one; the name may go on below them.
bool NameMatches(const std::string& pattern, const std::string& name) {
    std::string_view wanted = pattern;
    while (!wanted.empty() && IsSeparator(wanted.back())) wanted.remove_suffix(1);
    if (wanted.empty()) return false;
    std::size_t p = 0, n = 0;
    while (p != std::string_view::npos) {
        if (n == std::string_view::npos) return false;
        const std::string_view want = NextPart(wanted, p);
        if (!PartMatches(want, NextPart(name, n))) return false;
    }
    return true;
}

bool Excludes(const std::string& pattern, const std::string& name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (NameMatches(pattern, name.substr(at))) return true;
        while (at < name.size() && !IsSeparator(name[at])) ++at;
    }
    return false;
}

TSelection::TSelection(const std::vector<std::string>& given, const std::vector<codec::TArchiveEntry>& entries,
                       TConsole& console) {
    for (const std::string& pattern : given) {
        std::string name;
        patterns_.push_back(platform::ArchiveName(pattern, name) ? name : pattern);
        bool found = false;
        for (const codec::TArchiveEntry& e : entries) found = found || NameMatches(patterns_.back(), e.name);
        if (!found) {
            console.Error(pattern, "not in the archive (no entry matches)");
            unmatched_ = true;
        }
    }
}

bool TSelection::Selects(const std::string& name) const {
    if (patterns_.empty()) return true;
    for (const std::string& pattern : patterns_)
        if (NameMatches(pattern, name)) return true;
    return false;
}

std::string Printable(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        std::size_t n = DisplayControlLength(name, i);
        if (n == 0 && (b < 0x20 || b == 0x7F)) n = 1;
        if (n == 0) {
            out += name[i++];
            continue;
        }
        for (; n > 0; --n) AppendEscaped(out, static_cast<unsigned char>(name[i++]));
    }
    return out;
}

}  // namespace kirv
