// The LZH method's two coders (see lzh_model.h for the stream format).
#pragma once

#include <cstdint>

#include "codec/codec_io.h"
#include "codec/lzh_model.h"

namespace codec {

// Decodes symbols until `count` bytes are produced (a match is always copied whole,
// so the last one may pass the count). A count of 0 or less produces nothing. False
// when a symbol took bits beyond the end of the input (they read as 0): the stream
// ended before `count` bytes, and the last of them are made up.
bool LzhExpand(TCodecIo& io, std::int32_t count);
// Packs all input of the run; an empty input gives an empty output. Its search is
// bounded, so its time is linear in the input; its streams are not the standard
// encoder's bits, but LzhExpand reads them all the same.
void LzhCompress(TCodecIo& io);
// Packs like LzhCompress with the format's standard encoder, whose output it reproduces
// bit for bit (codec/reference); its time per byte grows on inputs of sorted strings.
void LzhCompressExact(TCodecIo& io);
// Packs like LzhCompress but chooses its matches by their cost in bits (a parse per
// block), for a smaller stream that LzhExpand reads all the same; slower.
void LzhCompressBest(TCodecIo& io);

// The most bytes that `packedSize` bytes of LZH stream can yield (0 for a size of 0 or
// less) when every symbol the decoder takes lies within them; a larger count makes the
// decoder go on into the zero bits it reads past the end, which no encoder wrote.
//
// Why it holds: a symbol's code is a path from the model's root to a leaf, and the root
// is never a leaf (there are 314 symbols), so every symbol costs at least one bit. A
// literal yields one byte. A match yields at most lzh::kMaxMatch (60) bytes and is followed
// by its distance: a read of 8 bits and one of DistLen - 2, that is the code of the
// upper 6 bits (3 bits at the shortest, DistCodeLen) and the lower 6 bits, at least
// 9 bits. So with B = 8 * packedSize bits, L literals and M matches, L + 10 M <= B and
// the yield is at most L + 60 M = B + 50 M - (B - L - 10 M) <= B + 50 M, largest with
// M = floor(B / 10) and the other B - 10 M bits as literals: B + 50 floor(B / 10).
// The decoder stops once it has produced its count, so a count above this bound needs
// a symbol beyond the stream. (The last match may pass the count: that does not matter,
// as the bound is on the bytes the symbols yield, which are at least the count.)
//
// The ratio of 6 bytes a bit (48 a packed byte) cannot be lowered: a match symbol that
// has come often enough gets a code of one bit, and a match of 60 bytes at the nearest
// distance then costs 10 bits, as a long run of one byte packs. Only a constant could be
// taken off (the first symbols cost 8 or 9 bits while the model's weights are all equal),
// at the price of following the model.
constexpr std::int64_t LzhMaxExpandedSize(std::int32_t packedSize) {
    constexpr std::int64_t kLeastSymbolBits = 1;
    constexpr std::int64_t kLeastDistanceBits = 3 + 6;
    constexpr std::int64_t kMostMatchBytes = lzh::kMaxMatch;
    constexpr std::int64_t kMatchBits = kLeastSymbolBits + kLeastDistanceBits;
    if (packedSize <= 0) return 0;
    const std::int64_t bits = 8 * static_cast<std::int64_t>(packedSize);
    return bits + (kMostMatchBytes - kMatchBits) * (bits / kMatchBits);
}

}  // namespace codec
