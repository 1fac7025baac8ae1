#include "tools/kirv/entry_names.h"

#include <cstdio>

namespace kirv {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows drops trailing dots and spaces from a path part, so ". ." or "..." can act
// as ".." there: a part made of dots and spaces only, with two dots or more, climbs.
bool ClimbsUp(const std::string& part) {
    int dots = 0;
    for (char c : part) {
        if (c == '.') ++dots;
        else if (c != ' ') return false;
    }
    return dots >= 2;
}

}  // namespace

const char* UnsafeNameReason(const std::string& name) {
    if (!name.empty() && IsSeparator(name[0])) return "the name is an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "the name begins with a drive letter";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (ClimbsUp(name.substr(start, end - start))) return "the name climbs out of its folder through '..'";
        start = end + 1;
    }
    return nullptr;
}

std::string Printable(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(b));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kirv
