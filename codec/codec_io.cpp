/*
 * Feeds a coder from one stream and drains it into another through two buffers, summing the bytes
 * in bulk. In each buffer a marker divides the bytes already summed from those the coder has
 * passed since. The sums must catch up before a buffer is filled again, because its old bytes are
 * lost then.
 */
#include "codec/codec_io.h"

#include <algorithm>
#include <cstring>

#include "runtime/clock.h"

namespace codec {

namespace {

// The sum of the bytes from `from` to `to`, eight at a time: each word's bytes are added
// pairwise into four 16-bit lanes, which hold the sums of up to 128 words before they
// are folded into the total.
std::uint32_t SumOf(const std::uint8_t* from, const std::uint8_t* to) {
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
    std::uint32_t sum = 0;
    while (to - from >= 8) {
        // A word adds at most 2 * 255 = 510 to a lane, so 128 words reach 65280 and still fit 16
        // bits; a 129th could make 65790 and spill into the next lane.
        const auto words = std::min<std::ptrdiff_t>((to - from) / 8, 128);
        std::uint64_t lanes = 0;
        for (std::ptrdiff_t i = 0; i < words; ++i, from += 8) {
            std::uint64_t w;
            std::memcpy(&w, from, 8);
            lanes += (w & kLowBytes) + ((w >> 8) & kLowBytes);
        }
        lanes = (lanes & 0x0000FFFF0000FFFFu) + ((lanes >> 16) & 0x0000FFFF0000FFFFu);
        sum += static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
    }
    for (; from != to; ++from) sum += *from;
    return sum;
}

}  // namespace

TCodecIo::TCodecIo(runtime::TStream& in, runtime::TStream& out, std::int32_t sourceSize,
                   const TShowProgressEvent& progress)
    : in_(in),
      out_(out),
      progress_(progress),
      inBuffer_(std::make_unique<std::uint8_t[]>(kCodecBufferSize + kInSlack)),
      outBuffer_(std::make_unique<std::uint8_t[]>(kCodecBufferSize)),
      inRemaining_(sourceSize) {
    // Both input pointers start out equal, so the first FetchByte goes to Refill.
    InPtr = InLimit = inSummed_ = inBuffer_.get();
    OutPtr = outSummed_ = outBuffer_.get();
    OutLimit = OutPtr + kOutCapacity;
}

void TCodecIo::UpdateSums() {
    InSum += SumOf(inSummed_, InPtr);
    inSummed_ = InPtr;
    OutSum += SumOf(outSummed_, OutPtr);
    outSummed_ = OutPtr;
}

std::uint8_t TCodecIo::Refill() {
    InSum += SumOf(inSummed_, InPtr);
    inSummed_ = InPtr;
    EndOfInput = true;
    if (inRemaining_ <= 0) {
        ++FetchesPastEnd;
        return 0;
    }
    // The chunk size may shrink for good, since inRemaining_ never grows: 10000 bytes are asked
    // for as 8192, then 1808.
    if (chunkSize_ > inRemaining_) chunkSize_ = inRemaining_;
    std::uint8_t* const start = inBuffer_.get();
    const std::int32_t n = in_.Read(start, chunkSize_);
    if (n <= 0) {
        ++FetchesPastEnd;
        return 0;
    }
    inRemaining_ -= n;
    InPtr = inSummed_ = start;
    InLimit = start + n;
    if (progress_) {
        inConsumed_ += n;
        // Consumed and remaining bytes add up to the source size. The product is formed in 64
        // bits, as 100 times a large count would overflow 32: 8192 of 10000 bytes gives 81.
        const std::int64_t total = static_cast<std::int64_t>(inConsumed_) + inRemaining_;
        std::int32_t percentage = static_cast<std::int32_t>(static_cast<std::int64_t>(inConsumed_) * 100 / total);
        progress_(percentage);
        // This 0 is not a byte of the chunk; InPtr still stands at the first one.
        if (percentage < 0) return 0;
    }
    runtime::YieldTimeSlice();
    EndOfInput = false;
    return *InPtr++;
}

void TCodecIo::WriteFullBuffer() {
    std::uint8_t* const start = outBuffer_.get();
    OutSum += SumOf(outSummed_, OutPtr);
    runtime::YieldTimeSlice();
    out_.WriteBuffer(start, kCodecBufferSize);
    OutPtr = outSummed_ = start;
}

void TCodecIo::Finish() {
    UpdateSums();
    std::uint8_t* const start = outBuffer_.get();
    if (OutPtr != start) out_.WriteBuffer(start, static_cast<std::int32_t>(OutPtr - start));
    // With the buffer marked empty, a second Finish writes nothing and adds nothing to the sums.
    OutPtr = outSummed_ = start;
}

}  // namespace codec
