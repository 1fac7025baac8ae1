// The LZH encoders' output: the bit writer and the symbol coder over it, which every
// encoder uses (lzh_encode.cpp: the default encoder, lzh_encode_exact.cpp: the standard
// encoder, lzh_encode_best.cpp: the one that chooses its matches by their cost). The
// reader of these bits is TBitWindow (lzh_bit_window.h).
//
// What it writes, the reverse of the reader's reads: bits first bit most significant, as
// one stream of bytes, each byte filled from its top bit down. A write takes 1-16 bits,
// left-aligned in the low 16 bits of its value (the bits below them 0). Bytes go to the
// driver's output (TCodecIo::EmitByte) as soon as they are full; FlushBits writes the
// last, partial byte, its unused low bits 0, which no symbol uses.
// A symbol is written as the path from the model's root to its leaf (up to the model's
// depth, in writes of at most 16 bits), then the model is updated as the decoder updates
// its own; a match's distance as the fixed code of its upper 6 bits and its lower 6 bits.
#pragma once

#include <array>
#include <cstdint>

#include "codec/codec_io.h"
#include "codec/lzh_fast_model.h"

namespace codec::lzh_encoder {

using namespace lzh;

// The symbol coder's state: the adaptive model and the bits not yet written.
struct SymbolState {
    TFastModel model;
    std::uint16_t OutBits = 0;
    std::uint8_t OutBitCount = 0;
};

// Writes symbols with the adaptive model and distances with the fixed distance code,
// as every LZH encoder here does (the tree encoders over lzh_match_finder.h and the
// hash-chain encoder of lzh_encode.cpp).
class SymbolCoder {
public:
    SymbolCoder(TCodecIo& io, SymbolState& s) : io_(io), s_(s) {}

    void WriteBits(unsigned n, unsigned v) {
        s_.OutBits = static_cast<std::uint16_t>(s_.OutBits | (v >> s_.OutBitCount));
        s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount + n);
        if (s_.OutBitCount >= 8) {
            io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits >> 8));
            s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
            if (s_.OutBitCount >= 8) {
                io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits));
                s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
                s_.OutBits = static_cast<std::uint16_t>(v << (n - s_.OutBitCount));
            } else {
                s_.OutBits = static_cast<std::uint16_t>(s_.OutBits << 8);
            }
        }
    }

    // The code is read from the leaf up; the positions met on the way are kept (from
    // the root down, ending at the back of `path`) so that the model update need not
    // climb the parent links again.
    void EncodeSymbol(int c) {
        std::array<std::uint16_t, kNodeCount + 1> path;
        std::uint32_t code = 0;
        unsigned length = 0;
        int k = s_.model.model.HuffParent[static_cast<std::size_t>(kLeafBase + c)];
        do {
            path[kNodeCount - length] = static_cast<std::uint16_t>(k);
            code = (code >> 1) | (static_cast<std::uint32_t>(k & 1) << 31);
            ++length;
            k = s_.model.model.HuffParent[static_cast<std::size_t>(k)];
        } while (k != kRoot);
        path[kNodeCount - length] = static_cast<std::uint16_t>(kRoot);
        if (length <= 16) {
            WriteBits(length, code >> 16);
        } else {
            WriteBits(16, code >> 16);
            WriteBits(length - 16, code & 0xFFFFu);
        }
        if (s_.model.RebuildDue()) [[unlikely]] {
            s_.model.UpdateModel(c);
        } else {
            s_.model.UpdateAlongPath(&path[kNodeCount - length], length, TFastModel::NoHook{});
        }
    }

    void EncodeDistance(unsigned distance) {
        const unsigned upper = distance >> 6;
        WriteBits(DistCodeLen[upper], static_cast<unsigned>(DistCode[upper]) << 8);
        WriteBits(6, (distance & 63u) << 10);
    }

    void FlushBits() {
        if (s_.OutBitCount != 0) io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits >> 8));
    }

private:
    TCodecIo& io_;
    SymbolState& s_;
};

}  // namespace codec::lzh_encoder
