// The LZH decoder's bit input over the driver's input buffer (codec_io.h).
//
// It reads exactly as the reference bit reader (codec/reference/lzh_decode.cpp): the
// unread bits left-aligned, a read of n bits (1-8) that first fetches one byte when 8 or
// fewer are left, a byte fetched after the end of the input counting as 0. So it fetches
// every byte at the moment the reference does, and leaves the driver's buffer (and with
// it the archive stream) where the reference leaves it.
//
// Besides the reads one at a time it lets the decoder look at the coming 64 bits at once
// (Peek, which needs 8 real bytes ahead in the chunk: CanPeek) and take its reads from
// them (TBitsAhead); the bytes those reads fetch are counted as they go, without a branch
// or a load, and taken together when the decoder hands the reads back (Take).
//
// The window copies the driver's input pointers on construction and stores the read
// position back on destruction; in between, no one else may read through the driver.
// Its state is meant to live in registers: nothing takes its address, and the call to the
// driver at the end of a chunk is a function outside that passes values in and out.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/codec_io.h"

namespace codec::lzh {

// Reads from the 64 bits that TBitWindow::Peek returned, each as the reference reader
// would do it: a read first counts a fetched byte when 8 or fewer bits are held. The
// reads from one peek, plus the up to 15 bits held after them, must lie within the 64:
// a walk of kMaxBitByBit levels or a distance's 14 bits do.
class TBitsAhead {
public:
    // The longest run of one-bit reads that ReadBitByBit takes.
    static constexpr unsigned kMaxBitByBit = 32;

    // The bits not yet read, the next one on top.
    std::uint64_t Bits() const { return peeked_ << used_; }

    // One read of n bits (1-8), first bit most significant.
    unsigned ReadBits(unsigned n) {
        const unsigned low = held_ <= 8 ? 1u : 0u;
        fetched_ += low;
        held_ = held_ + 8 * low - n;
        const auto result = static_cast<unsigned>(Bits() >> (64 - n));
        used_ += n;
        return result;
    }

    // n reads of one bit (n <= kMaxBitByBit): the first fetches when 8 or fewer bits are
    // held; from then on 9 or more are held before each read, and a byte is fetched
    // whenever the count has come down to 8.
    void ReadBitByBit(unsigned n) {
        const unsigned first = held_ <= 8 ? 1u : 0u;
        const unsigned start = held_ + 8 * first;   // 9-16
        const unsigned more = (n + 15 - start) >> 3;  // leaves 8-15 held
        fetched_ += first + more;
        held_ = start + 8 * more - n;
        used_ += n;
    }

private:
    friend class TBitWindow;
    TBitsAhead(std::uint64_t peeked, unsigned held) : peeked_(peeked), held_(held) {}

    std::uint64_t peeked_;
    unsigned used_ = 0;     // bits read
    unsigned held_;         // bits the reference reader holds now (1-16)
    unsigned fetched_ = 0;  // bytes it has fetched since the peek
};

class TBitWindow {
public:
    explicit TBitWindow(TCodecIo& io)
        : io_(io), in_(io.InPtr), inEnd_(io.InLimit), mask_(io.EndOfInput ? 0u : 0xFFu) {}
    ~TBitWindow() { io_.InPtr = in_; }
    TBitWindow(const TBitWindow&) = delete;
    TBitWindow& operator=(const TBitWindow&) = delete;

    // One read of n bits (1-8), first bit most significant, as the reference reads it.
    unsigned ReadBits(unsigned n) {
        if (count_ <= 8) Fetch();
        const std::uint32_t result = bits_ >> (32 - n);
        bits_ <<= n;
        count_ -= n;
        return result;
    }

    // Whether Peek gives 64 real bits: 8 bytes of the chunk are ahead and the input has
    // not ended (the bytes that a stopped refill still delivers come with EndOfInput set),
    // and at least one bit is held (with none, at the very start, the reference's first
    // one-bit read fetches a byte and leaves 7, which ReadBitByBit does not count on).
    bool CanPeek() const { return inEnd_ - in_ >= 8 && mask_ != 0 && count_ != 0; }

    // The coming 64 bits: those held, then the bytes at the read position. Only when
    // CanPeek; nothing is read until the reads are handed to Take.
    TBitsAhead Peek() const {
        std::uint64_t ahead;
        std::memcpy(&ahead, in_, 8);
        ahead = __builtin_bswap64(ahead);  // the bytes in order, the first on top
        return TBitsAhead((std::uint64_t{bits_} << 32) | (ahead >> count_), count_);
    }

    // The bits fetched and not yet read (0-16).
    unsigned HeldBits() const { return count_; }

    // Takes the reads made from the last Peek: the bits they used, the bytes they fetched.
    void Take(const TBitsAhead& reads) {
        bits_ = static_cast<std::uint32_t>(reads.Bits() >> 32) & ~(0xFFFFFFFFu >> reads.held_);
        count_ = reads.held_;
        in_ += reads.fetched_;
    }

private:
    // Where a fetch at the chunk's end leaves the input.
    struct TChunk {
        const std::uint8_t* in;
        const std::uint8_t* end;
        unsigned mask;
        unsigned byte;
    };

    // The reference's fetch before a read when 8 or fewer bits are held.
    void Fetch() {
        unsigned byte;
        if (in_ != inEnd_) [[likely]] {
            byte = *in_++ & mask_;
        } else {
            const TChunk next = FetchAtChunkEnd(io_, in_);
            in_ = next.in;
            inEnd_ = next.end;
            mask_ = next.mask;
            byte = next.byte;
        }
        bits_ |= static_cast<std::uint32_t>(byte) << (24 - count_);
        count_ += 8;
    }

    // The driver refills (a stream read and a progress call) or reports the end of the
    // input; bytes it delivers while EndOfInput is set read as 0.
    [[gnu::noinline]] static TChunk FetchAtChunkEnd(TCodecIo& io, const std::uint8_t* in) {
        io.InPtr = in;
        const unsigned byte = io.FetchByte();
        const unsigned mask = io.EndOfInput ? 0u : 0xFFu;
        return TChunk{io.InPtr, io.InLimit, mask, byte & mask};
    }

    TCodecIo& io_;
    const std::uint8_t* in_;     // FetchByte returns the bytes from here to inEnd_ without a refill
    const std::uint8_t* inEnd_;
    unsigned mask_;              // 0 while EndOfInput is set: such bytes read as 0
    std::uint32_t bits_ = 0;     // the unread bits, left-aligned (the reference keeps 16; below them all 0)
    unsigned count_ = 0;         // how many of them are valid (0-16)
};

}  // namespace codec::lzh
