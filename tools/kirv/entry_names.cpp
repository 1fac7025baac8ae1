#include "tools/kirv/entry_names.h"

#include <cstdio>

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

// The pattern from p on against the name from n on, to their ends, or (with `prefix`) to
// a separator of the name at the pattern's end.
bool MatchFrom(const std::string& pattern, std::size_t p, const std::string& name, std::size_t n, bool prefix) {
    for (; p < pattern.size(); ++p, ++n) {
        const char want = Folded(pattern[p]);
        if (want == '*') {
            for (std::size_t k = n;; ++k) {
                if (MatchFrom(pattern, p + 1, name, k, prefix)) return true;
                if (k == name.size() || Folded(name[k]) == '\\') return false;
            }
        }
        if (n == name.size()) return false;
        const char got = Folded(name[n]);
        if (want == '?' ? got == '\\' : got != want) return false;
    }
    return n == name.size() || (prefix && Folded(name[n]) == '\\');
}

}  // namespace

bool NameMatches(const std::string& pattern, const std::string& name) {
    std::string trimmed = pattern;
    while (!trimmed.empty() && Folded(trimmed.back()) == '\\') trimmed.pop_back();
    return !trimmed.empty() && MatchFrom(trimmed, 0, name, 0, true);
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
