#include "tools/kirv/code_page.h"

#include <cstdint>

namespace kirv {

namespace {

// The characters of bytes 0x80 to 0x9F; the other bytes are the code points of their
// values (0xA0 to 0xFF are Latin-1). Zero marks the five the code page leaves undefined,
// which stand for their own values.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    const char32_t c = kHigh[byte - 0x80];
    return c != 0 ? c : byte;
}

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text from `i` on, moving `i` past it; false for bytes
// that are no character (a stray or missing continuation, an overlong form, a surrogate).
bool NextCharacter(const std::string& text, std::size_t& i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        ++i;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

bool Utf8ToWindows1252(const std::string& utf8, std::string& windows1252) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        if (!NextCharacter(utf8, i, c)) return false;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        bool found = false;
        for (unsigned byte = 0x80; byte < 0xA0 && !found; ++byte)
            if (Windows1252Character(static_cast<unsigned char>(byte)) == c) {
                out += static_cast<char>(byte);
                found = true;
            }
        if (!found) return false;
    }
    windows1252 = std::move(out);
    return true;
}

std::string Windows1252ToUtf8(const std::string& windows1252) {
    std::string out;
    out.reserve(windows1252.size());
    for (const char b : windows1252) AppendUtf8(out, Windows1252Character(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace kirv
