// Entry names and the code page they are held in. The setup reads entry names with the
// ANSI calls of a Western Windows, so an archive holds them in Windows-1252. On POSIX,
// where names are UTF-8, the tool converts them: into Windows-1252 as it packs, and back
// as it lists and extracts. (kirv.exe works with the ANSI calls, which take the
// archive's bytes as they are.)
#pragma once

#include <string>

namespace kirv {

// The Windows-1252 bytes of a UTF-8 name; false when the name is not valid UTF-8 or has
// a character that Windows-1252 cannot hold (the five bytes the code page leaves
// undefined stand for U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows maps them).
bool Utf8ToWindows1252(const std::string& utf8, std::string& windows1252);

// The UTF-8 form of a Windows-1252 name; every byte has one.
std::string Windows1252ToUtf8(const std::string& windows1252);

// The character of one Windows-1252 byte (always one of the Basic Multilingual Plane).
char32_t Windows1252Character(unsigned char byte);

}  // namespace kirv
