#include "codec/reference/reference.h"

namespace codec::reference {

namespace {

// Writes a finished run of n bytes of b whose first byte is already out: nothing for
// n = 1, one more b for n = 2, else the escape and the count. n = 0 writes the
// escaped escape.
void WriteRun(TCodecIo& io, std::int32_t n, std::uint8_t b) {
    if (n == 1 || n == 2) {
        if (n == 2) io.EmitByte(b);
        return;
    }
    io.EmitByte(RleEscape);
    io.EmitByte(static_cast<std::uint8_t>(n));
}

void WriteLiteral(TCodecIo& io, std::uint8_t c) {
    if (c == RleEscape) {
        WriteRun(io, 0, 0);
    } else {
        io.EmitByte(c);
    }
}

}  // namespace

void RleCompress(TCodecIo& io) {
    bool firstByte = true;
    std::uint8_t prevByte = 0;
    bool inRun = false;
    std::int32_t runLength = 0;
    for (;;) {
        const std::uint8_t c = io.FetchByte();
        if (io.EndOfInput) break;
        if (inRun) {
            if (c == prevByte && runLength < 255) {
                ++runLength;
            } else {
                WriteRun(io, runLength, prevByte);
                prevByte = c;
                WriteLiteral(io, c);
                inRun = false;
            }
        } else {
            if (c == RleEscape) {
                WriteRun(io, 0, 0);
            } else if (c == prevByte && !firstByte) {
                runLength = 2;
                inRun = true;
            } else {
                io.EmitByte(c);
            }
            prevByte = c;
        }
        firstByte = false;
    }
    if (inRun) WriteRun(io, runLength, prevByte);
}

void RleExpand(TCodecIo& io) {
    std::uint8_t prevByte = 0;
    for (;;) {
        const std::uint8_t c = io.FetchByte();
        if (io.EndOfInput) break;
        if (c != RleEscape) {
            io.EmitByte(c);
        } else {
            const std::uint8_t n = io.FetchByte();  // a missing count reads as 0
            if (n == 0) {
                io.EmitByte(RleEscape);
            } else {
                for (int k = 1; k < n; ++k) io.EmitByte(prevByte);
            }
        }
        prevByte = c;
    }
}

}  // namespace codec::reference
