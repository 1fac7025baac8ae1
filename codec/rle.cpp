// The run-length method's fast coders. They work on the driver's buffers directly
// (codec_io.h) and copy stretches of literals a word at a time, but fetch, emit,
// refill and flush in exactly the order of the byte-at-a-time coders in
// codec/reference/rle.cpp: the same bytes out, the same stream reads and writes.
#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/rle.h"

namespace codec {

namespace {

// The driver's buffers held in locals for the inner loops. `inEnd` is pulled down to
// `in` while EndOfInput is set, so that every fetch then takes the careful way.
class Buffers {
public:
    explicit Buffers(TCodecIo& io) : out(io.OutPtr), outEnd(io.OutLimit), io_(io) { LoadInput(); }

    // FetchByte; the caller looks at EndOfInput() afterwards when it matters.
    std::uint8_t Fetch() {
        if (in != inEnd) return *in++;
        io_.InPtr = in;
        const std::uint8_t b = io_.FetchByte();
        LoadInput();
        return b;
    }
    bool EndOfInput() const { return io_.EndOfInput; }

    void Emit(std::uint8_t b) {
        if (out == outEnd) Flush();
        *out++ = b;
    }
    void EmitCopies(std::uint8_t b, std::size_t count) {
        while (count > 0) {
            if (out == outEnd) Flush();
            const std::size_t k = std::min(count, static_cast<std::size_t>(outEnd - out));
            std::memset(out, b, k);
            out += k;
            count -= k;
        }
    }

    void Store() {
        io_.InPtr = in;
        io_.OutPtr = out;
    }

    std::uint8_t* out;
    std::uint8_t* outEnd;
    const std::uint8_t* in = nullptr;
    const std::uint8_t* inEnd = nullptr;

private:
    void LoadInput() {
        in = io_.InPtr;
        inEnd = io_.EndOfInput ? in : io_.InLimit;
    }
    void Flush() {
        io_.OutPtr = out;
        io_.WriteFullBuffer();
        out = io_.OutPtr;
    }

    TCodecIo& io_;
};

// Flags the bytes of x that are 0 in their top bits; the lowest flag marks the first
// zero byte exactly (flags above it may be false).
std::uint64_t HasZeroByte(std::uint64_t x) { return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u; }

}  // namespace

void RleExpand(TCodecIo& io) {
    Buffers b(io);
    std::uint8_t prevByte = 0;
    for (;;) {
        // A stretch of literals, eight bytes at a time while both buffers have room:
        // each word is stored whole, and the bytes up to its first escape count.
        const std::uint8_t* const stretch = b.in;
        while (b.inEnd - b.in >= 8 && b.outEnd - b.out >= 8) {
            std::uint64_t word;
            std::memcpy(&word, b.in, 8);
            std::memcpy(b.out, &word, 8);
            const std::uint64_t escapes = HasZeroByte(word ^ 0x9494949494949494u);
            if (escapes != 0) {
                // The lowest flagged byte is the first escape (flags above it may be false).
                const auto k = static_cast<unsigned>(std::countr_zero(escapes)) >> 3;
                b.in += k;
                b.out += k;
                break;
            }
            b.in += 8;
            b.out += 8;
        }
        if (b.in != stretch) {
            prevByte = b.in[-1];
            continue;
        }
        // One code, byte by byte.
        const std::uint8_t c = b.Fetch();
        if (b.EndOfInput()) break;
        if (c != RleEscape) {
            b.Emit(c);
        } else {
            const std::uint8_t n = b.Fetch();  // a missing count reads as 0
            if (n == 0) {
                b.Emit(RleEscape);
            } else if (n > 1) {
                b.EmitCopies(prevByte, static_cast<std::size_t>(n) - 1);
            }
        }
        prevByte = c;
    }
    b.Store();
}

void RleCompress(TCodecIo& io) {
    Buffers b(io);
    bool firstByte = true;
    std::uint8_t prevByte = 0;
    bool inRun = false;
    std::int32_t runLength = 0;
    const auto writeRun = [&b](std::int32_t n, std::uint8_t x) {
        if (n == 1 || n == 2) {
            if (n == 2) b.Emit(x);
            return;
        }
        b.Emit(RleEscape);
        b.Emit(static_cast<std::uint8_t>(n));
    };
    for (;;) {
        // A stretch of plain literals (no escape, no byte equal to the one before), eight
        // at a time while both buffers have room: they go out as they are.
        if (!inRun && !firstByte) {
            const std::uint8_t* const stretch = b.in;
            while (b.inEnd - b.in >= 8 && b.outEnd - b.out >= 8) {
                std::uint64_t word;
                std::memcpy(&word, b.in, 8);
                std::memcpy(b.out, &word, 8);
                const std::uint64_t before = (word << 8) | prevByte;  // each byte's predecessor
                const std::uint64_t stops = HasZeroByte(word ^ before) | HasZeroByte(word ^ 0x9494949494949494u);
                if (stops != 0) {
                    const auto k = static_cast<unsigned>(std::countr_zero(stops)) >> 3;
                    b.in += k;
                    b.out += k;
                    break;
                }
                b.in += 8;
                b.out += 8;
                prevByte = static_cast<std::uint8_t>(word >> 56);
            }
            if (b.in != stretch) prevByte = b.in[-1];
        }
        const std::uint8_t c = b.Fetch();
        if (b.EndOfInput()) break;
        if (inRun) {
            if (c == prevByte && runLength < 255) {
                ++runLength;
            } else {
                writeRun(runLength, prevByte);
                prevByte = c;
                if (c == RleEscape) {
                    writeRun(0, 0);
                } else {
                    b.Emit(c);
                }
                inRun = false;
            }
        } else {
            if (c == RleEscape) {
                writeRun(0, 0);
            } else if (c == prevByte && !firstByte) {
                runLength = 2;
                inRun = true;
            } else {
                b.Emit(c);
            }
            prevByte = c;
        }
        firstByte = false;
    }
    if (inRun) writeRun(runLength, prevByte);
    b.Store();
}

}  // namespace codec
