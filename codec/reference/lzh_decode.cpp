// The LZH decoder.
//
// State of one run: the adaptive model, the 4096-byte window with its write position
// r, and the bit input. Bit-reader contract: InBits holds the unread bits left-aligned
// in 16 bits and InBitCount says how many are valid. A read of n (1-8) bits first
// fetches one byte when 8 or fewer are valid, so at least 8 always are; a byte fetched
// after the end of the input counts as 0, so past the end every bit reads as 0.
#include <memory>

#include "codec/reference/reference.h"
#include "codec/lzh_model.h"

namespace codec::reference {

namespace {

using namespace lzh;

struct DecoderState {
    TLzhModel model;
    std::array<std::uint8_t, kWindowSize> window{};
    std::uint16_t inBits = 0;
    std::uint8_t inBitCount = 0;
};

class Decoder {
public:
    Decoder(TCodecIo& io, DecoderState& s) : io_(io), s_(s) {}

    unsigned ReadBits(unsigned n) {
        if (s_.inBitCount <= 8) {
            unsigned byte = io_.FetchByte();
            if (io_.EndOfInput) byte = 0;
            s_.inBits = static_cast<std::uint16_t>(s_.inBits | (byte << (8 - s_.inBitCount)));
            s_.inBitCount = static_cast<std::uint8_t>(s_.inBitCount + 8);
        }
        const unsigned result = static_cast<unsigned>(s_.inBits) >> (16 - n);
        s_.inBits = static_cast<std::uint16_t>(s_.inBits << n);
        s_.inBitCount = static_cast<std::uint8_t>(s_.inBitCount - n);
        return result;
    }

    int DecodeSymbol() {
        int c = s_.model.HuffChild[kRoot];
        while (c < kLeafBase) c = s_.model.HuffChild[static_cast<std::size_t>(c) + ReadBits(1)];
        const int symbol = c - kLeafBase;
        s_.model.UpdateModel(symbol);
        return symbol;
    }

    unsigned DecodeDistance() {
        const unsigned v = ReadBits(8);
        const unsigned upper = DistUpper[v];
        const unsigned length = DistLen[v];
        const unsigned w = ReadBits(length - 2);
        return upper * 64 + (((v << (length - 2)) + w) & 63u);
    }

private:
    TCodecIo& io_;
    DecoderState& s_;
};

}  // namespace

void LzhExpand(TCodecIo& io, std::int32_t count) {
    if (count <= 0) return;
    auto state = std::make_unique<DecoderState>();
    state->model.ResetModel();
    for (int i = 0; i < kStartFill; ++i) state->window[static_cast<std::size_t>(i)] = kStartByte;
    Decoder decoder(io, *state);
    unsigned r = kStartFill;
    std::int64_t produced = 0;  // a last match may pass the count
    while (produced < count) {
        const int symbol = decoder.DecodeSymbol();
        if (symbol < 256) {
            const auto b = static_cast<std::uint8_t>(symbol);
            io.EmitByte(b);
            state->window[r] = b;
            r = (r + 1) & (kWindowSize - 1);
            ++produced;
        } else {
            const unsigned distance = decoder.DecodeDistance();
            const unsigned source = (r - distance - 1) & (kWindowSize - 1);
            const int length = symbol - kMatchSymbolBase;
            for (int k = 0; k < length; ++k) {
                const std::uint8_t b = state->window[(source + static_cast<unsigned>(k)) & (kWindowSize - 1)];
                io.EmitByte(b);
                state->window[r] = b;
                r = (r + 1) & (kWindowSize - 1);
                ++produced;
            }
        }
    }
}

}  // namespace codec::reference
