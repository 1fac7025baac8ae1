// The LZH method (method 2, id "LZH"): constants, the adaptive Huffman model that
// both directions drive in the same order, and the fixed distance code.
//
// A stream is a sequence of symbols in one bit string, most significant bit first.
// Symbols 0-255 are literal bytes, 256-313 are match lengths 3-60 (symbol = length + 253).
// Each symbol is written with the current code of the adaptive model, which then
// counts it. A match symbol is followed by its distance value D (0-4095; the copy
// starts D + 1 bytes before the write position): the upper 6 bits of D with the fixed
// prefix code of DistCode, then the lower 6 bits as they are. The window is a
// 4096-byte ring whose positions 0-4035 start as spaces; writing starts at 4036.
#pragma once

#include <array>
#include <cstdint>

namespace codec::lzh {

inline constexpr int kWindowSize = 4096;
inline constexpr int kMaxMatch = 60;
inline constexpr int kMinMatch = 3;  // matches of 2 bytes or less are sent as literals
inline constexpr int kSymbolCount = 314;
inline constexpr int kNodeCount = 2 * kSymbolCount - 1;  // 627: 314 leaves, 313 internal nodes
inline constexpr int kRoot = kNodeCount - 1;             // 626
inline constexpr int kLeafBase = kNodeCount;             // HuffChild of a leaf = 627 + symbol
inline constexpr std::uint16_t kRebuildWeight = 0x8000;
inline constexpr int kStartFill = kWindowSize - kMaxMatch;  // 4036: bytes 0-4035 start as spaces
inline constexpr std::uint8_t kStartByte = 0x20;
inline constexpr int kMatchSymbolBase = 256 - kMinMatch;    // 253: symbol = length + 253

// The adaptive model. Positions 0-626 hold nodes in order of non-decreasing weight;
// the root is at 626. An internal node's children sit at an even position and the odd
// one after it. HuffWeight[627] is a sentinel 0xFFFF. HuffChild of an internal node is
// its first child's position, of a leaf 627 + symbol. HuffParent[p] is the parent of
// position p (0 for the root); HuffParent[627 + s] is the position of symbol s's leaf.
struct TLzhModel {
    std::array<std::uint16_t, kNodeCount + 1> HuffWeight{};
    std::array<std::int16_t, kNodeCount + 1> HuffChild{};
    std::array<std::int16_t, kNodeCount + kSymbolCount + 1> HuffParent{};

    void ResetModel();
    void UpdateModel(int symbol);
    void RebuildModel();
};

// Distance code of the upper 6 bits: code length and code left-aligned in a byte,
// per upper value; and, per next 8 input bits, the upper value and its code length.
extern const std::array<std::uint8_t, 64> DistCodeLen;
extern const std::array<std::uint8_t, 64> DistCode;
extern const std::array<std::uint8_t, 256> DistUpper;
extern const std::array<std::uint8_t, 256> DistLen;

}  // namespace codec::lzh
