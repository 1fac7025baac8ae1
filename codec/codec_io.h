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
//    FetchesPastEnd counts the fetches that found no byte at all (the input had ended),
//    so that a decoder can tell whether it took bits beyond the input.
//  - EmitByte always takes the byte; a failed write raises the stream's write error.
//  - The sums of the bytes fetched (InSum) and emitted (OutSum) wrap modulo 2^32.
//    They are formed a buffer at a time, not per byte: both are up to date after
//    Finish and after UpdateSums, InSum also after every refill and OutSum after
//    every block written.
//
// The common case of FetchByte and EmitByte is one comparison and one move. Coders
// that move many bytes per step may work on the buffers directly: while InPtr is not
// InLimit, FetchByte is *InPtr++; while OutPtr is not OutLimit, EmitByte(b) is
// *OutPtr++ = b. A coder that keeps copies of these pointers stores them back before
// it calls FetchByte, EmitByte, Refill, WriteFullBuffer or Finish. The input buffer
// has kInSlack readable bytes after every chunk (their content means nothing), so that
// a coder may load a word at InPtr without first testing for the chunk's end.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/events.h"
#include "runtime/stream.h"

namespace codec {

// Progress of one entry's expansion: the percentage of its packed data read so far.
// A handler that leaves the value negative asks the run to stop. The handler is a
// method of an object (runtime::Bind), as the toolkit's events are.
using TShowProgressEvent = runtime::TEvent<std::int32_t&>;

inline constexpr std::int32_t kCodecBufferSize = 8192;
inline constexpr std::size_t kOutCapacity = kCodecBufferSize;
inline constexpr std::size_t kInSlack = 8;

class TCodecIo {
public:
    // sourceSize: the most bytes that may be read from `in`, counted from its position now.
    TCodecIo(runtime::TStream& in, runtime::TStream& out, std::int32_t sourceSize, const TShowProgressEvent& progress);
    TCodecIo(const TCodecIo&) = delete;
    TCodecIo& operator=(const TCodecIo&) = delete;

    std::uint8_t FetchByte() {
        if (InPtr != InLimit) return *InPtr++;
        return Refill();
    }

    void EmitByte(std::uint8_t b) {
        if (OutPtr == OutLimit) WriteFullBuffer();
        *OutPtr++ = b;
    }

    // Writes the bytes still in the output buffer and brings both sums up to date.
    void Finish();
    // Brings InSum and OutSum up to date with the bytes fetched and emitted so far.
    void UpdateSums();

    // FetchByte once the buffer is used up (InPtr == InLimit): reads the next chunk
    // and returns its first byte, or returns 0 with EndOfInput set.
    std::uint8_t Refill();
    // EmitByte's write of a full buffer (OutPtr == OutLimit); OutPtr is then at the start.
    void WriteFullBuffer();

    bool EndOfInput = false;
    std::int32_t FetchesPastEnd = 0;
    std::uint32_t InSum = 0;
    std::uint32_t OutSum = 0;

    // The buffers as the coders see them (see the comment at the top).
    const std::uint8_t* InPtr = nullptr;
    const std::uint8_t* InLimit = nullptr;
    std::uint8_t* OutPtr = nullptr;
    std::uint8_t* OutLimit = nullptr;

private:
    runtime::TStream& in_;
    runtime::TStream& out_;
    TShowProgressEvent progress_;
    std::unique_ptr<std::uint8_t[]> inBuffer_;
    std::unique_ptr<std::uint8_t[]> outBuffer_;
    const std::uint8_t* inSummed_ = nullptr;  // bytes of the chunk before it are in InSum
    std::uint8_t* outSummed_ = nullptr;       // bytes of the buffer before it are in OutSum
    std::int32_t inRemaining_;
    std::int32_t chunkSize_ = kCodecBufferSize;
    std::int32_t inConsumed_ = 0;
};

}  // namespace codec
