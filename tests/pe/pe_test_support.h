// What the PE tests share: the small program of our own build that they read and
// rewrite, and the few little-endian helpers that hand-built images need.
#pragma once

#include <cstdint>
#include <string>

namespace pe_test {

// tests/data/pe_probe.exe: tests/pe/probe.cpp as the Windows build links it (stripped),
// with an archive (ARCHIVE/DATA), RCDATA PRODUCT, an icon group and a version resource.
std::string ProbeImage();

inline std::uint32_t Get32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
inline std::uint16_t Get16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline void Set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Set16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// The FNV-1a hash that the probe checks its resource with, as 8 hex digits.
inline std::string Fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(hash >> shift) & 0xF];
    return text;
}

}  // namespace pe_test
