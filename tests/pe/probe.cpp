// A small Windows program that looks up one of its own resources and says by its exit
// code whether the bytes are those expected: the proof that the loader accepts an image
// whose resources were rewritten, and the program image the PE tests read.
//
//   pe_probe TYPE NAME HASH    TYPE and NAME as FindResource takes them ("#10" a number),
//                              HASH the FNV-1a hash of the bytes, 8 hex digits
// Exit codes: 0 the bytes match, 1 they differ, 2 no such resource, 3 a usage error.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 3;
    HRSRC found = FindResourceA(nullptr, argv[2], argv[1]);
    if (found == nullptr) return 2;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    const DWORD size = SizeofResource(nullptr, found);
    if (bytes == nullptr && size != 0) return 2;
    std::uint32_t hash = 2166136261u;
    for (DWORD i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash == static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16)) ? 0 : 1;
}
