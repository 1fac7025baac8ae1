// The byte source and byte sink of one coder run.
//
// The coders read every packed or plain byte through FetchByte and write every byte
// through EmitByte. Both go through 8192-byte buffers: the stream is read in chunks
// of at most 8192 bytes and never beyond the source size, and written in blocks of
// 8192 as the output buffer fills, the rest when the coder has returned (Finish).
//
// Contract with the coders:
//  - FetchByte returns the input's bytes in order. When it has none to deliver (the
//    source size is read, the stream gives nothing more, or the progress handler asked
//    to stop) it returns 0 and sets EndOfInput; a coder tests EndOfInput after a fetch
//    to tell a real 0 from the end. Every refill sets EndOfInput and only a refill
//    that succeeds (and is not stopped) clears it; after a stop the bytes of the chunk
//    just read are still delivered, with EndOfInput still set.
//  - EmitByte always takes the byte; a failed write raises the stream's write error.
//  - The sums of the bytes fetched (InSum) and emitted (OutSum) wrap modulo 2^32.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/stream.h"

namespace codec {

// Progress of one entry's expansion: the percentage of its packed data read so far.
// A handler that leaves the value negative asks the run to stop.
using TShowProgressEvent = std::function<void(std::int32_t& PercentageDone)>;

inline constexpr std::int32_t kCodecBufferSize = 8192;
inline constexpr std::size_t kOutCapacity = kCodecBufferSize;

class TCodecIo {
public:
    // sourceSize: the most bytes that may be read from `in`, counted from its position now.
    TCodecIo(runtime::TStream& in, runtime::TStream& out, std::int32_t sourceSize, TShowProgressEvent progress);
    TCodecIo(const TCodecIo&) = delete;
    TCodecIo& operator=(const TCodecIo&) = delete;

    std::uint8_t FetchByte() {
        if (inPos_ != inEnd_) {
            const std::uint8_t b = inBuffer_[inPos_++];
            InSum += b;
            return b;
        }
        return Refill();
    }

    void EmitByte(std::uint8_t b) {
        if (outPos_ == kOutCapacity) WriteFullBuffer();
        outBuffer_[outPos_++] = b;
        OutSum += b;
    }

    // Writes the bytes still in the output buffer.
    void Finish();

    bool EndOfInput = false;
    std::uint32_t InSum = 0;
    std::uint32_t OutSum = 0;

private:
    std::uint8_t Refill();
    void WriteFullBuffer();

    runtime::TStream& in_;
    runtime::TStream& out_;
    TShowProgressEvent progress_;
    std::unique_ptr<std::uint8_t[]> inBuffer_;
    std::unique_ptr<std::uint8_t[]> outBuffer_;
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;
    std::int32_t inRemaining_;
    std::int32_t chunkSize_ = kCodecBufferSize;
    std::int32_t inConsumed_ = 0;
    std::size_t outPos_ = 0;
};

}  // namespace codec
