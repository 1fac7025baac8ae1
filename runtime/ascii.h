// ASCII letter case: letters a to z are the capitals A to Z, every other byte stands for
// itself (whatever the code page makes of it). File names compare as Windows compares
// them, with the letters of their code page folded too: codec/entry_names.h. And numbers
// in decimal digits, put together by hand (std::to_string brings a table and a routine of
// its own into the setup).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperAscii(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// The two texts are equal once their ASCII letters are capitals.
inline bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// Appends the number in decimal digits; with `digits` (at most 10), exactly that many: its
// last ones, with zeros in front where it has fewer ("0042" for 42 with 4).
inline void AppendDecimal(std::string& text, std::uint32_t value, int digits = 0) {
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (digits == 0 ? value != 0 : count < digits);
    while (count > 0) text += reversed[--count];
}

}  // namespace runtime
