// The run-length method (method 1, id "RLE").
//
// Packed format, a plain byte sequence without header or end marker:
//   b            (b != 0x94)   the byte b
//   0x94 0x00                  one byte 0x94
//   0x94 n       (3 <= n <= 255) n - 1 further copies of the byte written just before
// A run code always follows a literal of its byte, so a run is at most 255 bytes
// (the literal and 254 copies); a run of two is written as two literals.
#pragma once

#include <cstdint>

#include "codec/codec_io.h"

namespace codec {

inline constexpr std::uint8_t RleEscape = 0x94;

// Packs all input of the run.
void RleCompress(TCodecIo& io);
// Unpacks packed codes until the input ends.
void RleExpand(TCodecIo& io);

// The most bytes that `packedSize` packed bytes can yield (0 for a size of 0 or less).
// Every code is one or two packed bytes: a literal, or an escape at the very end (whose
// missing count reads as 0), yields one byte; an escape and its count yield at most 254
// (a count of 255). So two-byte codes yield the most, 254 for each pair, and an odd
// last byte one.
constexpr std::int64_t RleMaxExpandedSize(std::int32_t packedSize) {
    if (packedSize <= 0) return 0;
    return 254 * static_cast<std::int64_t>(packedSize / 2) + packedSize % 2;
}

}  // namespace codec
