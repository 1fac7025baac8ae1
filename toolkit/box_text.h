// The text of a message box made to fit the screen. Windows' message box wraps its text
// at blanks and line breaks only, and a word wider than the widest line it allows widens
// the box to that word (DrawText measuring with DT_CALCRECT), past the screen's edge if
// need be. A path is one word: a long one would make a box wider than the screen.
// Portable, so that it is tested without windows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace toolkit {

// The longest word the box is given: at the widest glyphs of the box's font a line of
// this many characters stays well within a 640-pixel screen at any of its scalings.
inline constexpr std::size_t kBoxLineChars = 48;

namespace box_text_detail {

inline bool Blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A part longer than a line keeps its beginning and its end, with "..." between them.
inline std::string Shortened(std::string_view part) {
    if (part.size() <= kBoxLineChars) return std::string(part);
    const std::size_t kept = kBoxLineChars - 3;
    const std::size_t head = kept / 2;
    std::string shortened(part.substr(0, head));
    shortened += "...";
    shortened += part.substr(part.size() - (kept - head));
    return shortened;
}

// A word longer than a line, broken before its backslashes into lines of at most a
// line's length, each but the first beginning with its backslash (where a message box
// that breaks at punctuation would break it too).
inline void AppendBroken(std::string& out, std::string_view word) {
    std::size_t line = 0;  // the characters on the line so far
    while (!word.empty()) {
        const std::size_t take = std::min(word.find('\\', 1), word.size());
        const std::string part = Shortened(word.substr(0, take));
        word.remove_prefix(take);
        if (line > 0 && line + part.size() > kBoxLineChars) {
            out += '\n';
            line = 0;
        }
        out += part;
        line += part.size();
    }
}

}  // namespace box_text_detail

// The text with every word longer than kBoxLineChars broken so: a path is broken before
// its backslashes (so the drive, every folder and the last part stay to be read), a part
// between backslashes longer than a line is shortened in its middle. Shorter words and
// the blanks between words are left as they are.
inline std::string FitBoxText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (box_text_detail::Blank(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !box_text_detail::Blank(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (word.size() <= kBoxLineChars) out += word;
        else box_text_detail::AppendBroken(out, word);
        i = end;
    }
    return out;
}

}  // namespace toolkit
