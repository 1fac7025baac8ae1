// The LZH decoder, fast version.
//
// It decodes exactly as the reference decoder (codec/reference/lzh_decode.cpp): the
// same bit reader, fetching one byte whenever 8 or fewer bits are left before a read,
// so that every byte is fetched at the same moment and every refill of the driver's
// buffer (a stream read and a progress call) falls between the same two output bytes.
// The speed comes from keeping the reader, the window position and both buffer
// pointers in locals, from the model update's faster search (lzh_fast_model.h), and
// from copying a match with one move when it neither wraps nor overlaps itself.
#include <cstring>
#include <memory>

#include "codec/lzh.h"
#include "codec/lzh_fast_model.h"

namespace codec {

namespace {

using namespace lzh;

struct DecoderState {
    TFastModel model;
    std::array<std::uint8_t, kWindowSize> window{};
};

// The input side in locals: `in` up to `inEnd` are bytes that FetchByte would return
// without a refill; `mask` is 0 while EndOfInput is set (such bytes then read as 0).
struct Input {
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    unsigned mask;
    unsigned byte;
};

// A fetch at the end of the chunk: the driver refills (a stream read and a progress
// call) or reports the end of the input.
[[gnu::noinline]] Input SlowFetch(TCodecIo& io, const std::uint8_t* in) {
    io.InPtr = in;
    unsigned byte = io.FetchByte();
    if (io.EndOfInput) byte = 0;
    return Input{io.InPtr, io.InLimit, io.EndOfInput ? 0u : 0xFFu, byte};
}

[[gnu::noinline]] std::uint8_t* FlushFull(TCodecIo& io, std::uint8_t* out) {
    io.OutPtr = out;
    io.WriteFullBuffer();
    return io.OutPtr;
}

}  // namespace

void LzhExpand(TCodecIo& io, std::int32_t count) {
    if (count <= 0) return;
    auto state = std::make_unique<DecoderState>();
    TFastModel& model = state->model;
    model.ResetModel();
    std::uint8_t* const window = state->window.data();
    std::memset(window, kStartByte, kStartFill);
    const std::int16_t* const child = model.model.HuffChild.data();

    Input input{io.InPtr, io.InLimit, io.EndOfInput ? 0u : 0xFFu, 0};
    std::uint8_t* out = io.OutPtr;
    std::uint8_t* outEnd = io.OutLimit;
    // The reader's unread bits, left-aligned in 32 bits (the reference keeps them in
    // 16; the bits below those 16 are always 0 here), and how many are valid.
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    // The reference fetches one byte before a read whenever 8 or fewer bits are left.
    // Here that is done without a branch: the byte at `in` is always loaded (the
    // buffer's slack makes that safe at the chunk's end) and taken or not; only a
    // fetch at the chunk's end, which needs the driver, takes a branch.
    const auto fetchIfLow = [&] {
        const unsigned low = bitCount <= 8 ? 1u : 0u;
        if ((low != 0) & (input.in == input.inEnd)) [[unlikely]] {
            input = SlowFetch(io, input.in);
            bits |= static_cast<std::uint32_t>(input.byte) << (24 - bitCount);
            bitCount += 8;
            return;
        }
        const unsigned byte = *input.in & input.mask & (0u - low);
        bits |= static_cast<std::uint32_t>(byte) << (24 - bitCount);
        input.in += low;
        bitCount += 8 * low;
    };
    const auto readBits = [&](unsigned n) {
        fetchIfLow();
        const std::uint32_t result = bits >> (32 - n);
        bits <<= n;
        bitCount -= n;
        return result;
    };
    const auto emit = [&](std::uint8_t b) {
        if (out == outEnd) out = FlushFull(io, out);
        *out++ = b;
    };

    unsigned r = kStartFill;
    std::int64_t produced = 0;  // a last match may pass the count
    while (produced < count) {
        int c = child[kRoot];
        while (c < kLeafBase) {
            fetchIfLow();
            const unsigned bit = bits >> 31;
            bits <<= 1;
            --bitCount;
            c = child[static_cast<unsigned>(c) + bit];
        }
        const int symbol = c - kLeafBase;
        model.UpdateModel(symbol);
        if (symbol < 256) {
            const auto b = static_cast<std::uint8_t>(symbol);
            emit(b);
            window[r] = b;
            r = (r + 1) & (kWindowSize - 1);
            ++produced;
            continue;
        }
        const unsigned v = readBits(8);
        const unsigned length = DistLen[v];
        const unsigned w = readBits(length - 2);
        const unsigned distance = DistUpper[v] * 64u + (((v << (length - 2)) + w) & 63u);
        const unsigned source = (r - distance - 1) & (kWindowSize - 1);
        const auto matchLength = static_cast<unsigned>(symbol - kMatchSymbolBase);
        produced += matchLength;
        // One move when neither end wraps, the output has room and the copy does not
        // read bytes it writes itself (a source after r reads ahead of the writing,
        // which memmove does too).
        if (source + matchLength <= kWindowSize && r + matchLength <= kWindowSize &&
            static_cast<std::size_t>(outEnd - out) >= matchLength && (source > r || distance + 1 >= matchLength)) {
            std::memmove(window + r, window + source, matchLength);
            std::memcpy(out, window + r, matchLength);
            out += matchLength;
            r = (r + matchLength) & (kWindowSize - 1);
            continue;
        }
        for (unsigned k = 0; k < matchLength; ++k) {
            const std::uint8_t b = window[(source + k) & (kWindowSize - 1)];
            emit(b);
            window[r] = b;
            r = (r + 1) & (kWindowSize - 1);
        }
    }
    io.InPtr = input.in;
    io.OutPtr = out;
}

}  // namespace codec
