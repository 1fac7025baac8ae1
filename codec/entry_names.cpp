#include "codec/entry_names.h"

#include "codec/entry_name_parts.h"

namespace codec {

namespace {

// Windows drops trailing dots and spaces from a path part, so ". ." or "..." can act
// as ".." there: a part made of dots and spaces only, with two dots or more, climbs.
bool ClimbsUp(std::string_view part) {
    int dots = 0;
    for (char c : part) {
        if (c == '.') ++dots;
        else if (c != ' ') return false;
    }
    return dots >= 2;
}

// Windows names of at most MAX_PATH (260) characters with the terminating zero.
constexpr std::size_t kLongestName = 259;

// A device name is the part before its first dot, trailing spaces dropped, in any
// letter case; a digit of COM and LPT may also be a superscript 1, 2 or 3 (Windows-1252).
bool IsDeviceName(std::string_view part) {
    std::string base(Trimmed(part.substr(0, part.find('.'))));
    for (char& c : base) c = FoldedNameByte(c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
    const auto digit = static_cast<unsigned char>(base[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

std::string_view NextPart(std::string_view name, std::size_t& at) {
    std::size_t end = at;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(at, end - at);
    at = end + 1;
    return part;
}

std::vector<std::string> Parts(const std::string& name) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= name.size();) parts.emplace_back(NextPart(name, at));
    return parts;
}

std::string_view Trimmed(std::string_view part) {
    std::size_t end = part.size();
    while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' ')) --end;
    return part.substr(0, end);
}

void AppendFolded(std::string& out, std::string_view part) {
    for (char c : part) out += FoldedNameByte(c);
}

char FoldedNameByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    // Latin-1's small letters à to þ sit 0x20 above their capitals; ÷ (0xF7) is no letter
    // and ß (0xDF) has no capital of one character.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // š Š
    case 0x9C: return static_cast<char>(0x8C);  // œ Œ
    case 0x9E: return static_cast<char>(0x8E);  // ž Ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ Ÿ
    default: return c;
    }
}

const char* UnsafeNameReason(const std::string& name) {
    if (!name.empty() && IsSeparator(name[0])) return "the name is an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "the name begins with a drive letter";
    for (std::size_t at = 0; at <= name.size();)
        if (ClimbsUp(NextPart(name, at))) return "the name climbs out of its folder through '..'";
    return nullptr;
}

const char* UnwritableNameReason(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (IsSeparator(name.back())) return "the name ends in a folder separator and names no file";
    if (name.size() > kLongestName) return "the name is longer than the 259 characters of a Windows path";
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*')
            return "the name holds a control byte or one of < > : \" | ? *, which Windows file names cannot hold";
    }
    for (std::size_t at = 0; at <= name.size();)
        if (IsDeviceName(NextPart(name, at))) return "the name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    for (std::size_t at = 0; at <= name.size();) {
        const std::string_view part = NextPart(name, at);
        if (!part.empty() && (part.back() == '.' || part.back() == ' '))
            return "a part of the name ends in a dot or a blank, which Windows drops from file names";
    }
    return nullptr;
}

std::string FileIdentity(const std::string& name) {
    std::string out;
    for (std::size_t at = 0; at <= name.size();) {
        const std::string_view trimmed = Trimmed(NextPart(name, at));
        if (trimmed.empty()) continue;
        if (!out.empty()) out += '\\';
        AppendFolded(out, trimmed);
    }
    return out;
}

}  // namespace codec
