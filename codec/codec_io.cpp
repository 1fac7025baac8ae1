#include "codec/codec_io.h"

#include "runtime/clock.h"

namespace codec {

TCodecIo::TCodecIo(runtime::TStream& in, runtime::TStream& out, std::int32_t sourceSize, TShowProgressEvent progress)
    : in_(in),
      out_(out),
      progress_(std::move(progress)),
      inBuffer_(std::make_unique<std::uint8_t[]>(kCodecBufferSize)),
      outBuffer_(std::make_unique<std::uint8_t[]>(kCodecBufferSize)),
      inRemaining_(sourceSize) {}

std::uint8_t TCodecIo::Refill() {
    EndOfInput = true;
    if (inRemaining_ <= 0) return 0;
    if (chunkSize_ > inRemaining_) chunkSize_ = inRemaining_;
    const std::int32_t n = in_.Read(inBuffer_.get(), chunkSize_);
    if (n <= 0) return 0;
    inRemaining_ -= n;
    inEnd_ = static_cast<std::size_t>(n);
    inPos_ = 0;
    if (progress_) {
        inConsumed_ += n;
        const std::int64_t total = static_cast<std::int64_t>(inConsumed_) + inRemaining_;
        std::int32_t percentage = static_cast<std::int32_t>(static_cast<std::int64_t>(inConsumed_) * 100 / total);
        progress_(percentage);
        if (percentage < 0) return 0;
    }
    runtime::YieldTimeSlice();
    EndOfInput = false;
    const std::uint8_t b = inBuffer_[inPos_++];
    InSum += b;
    return b;
}

void TCodecIo::WriteFullBuffer() {
    runtime::YieldTimeSlice();
    out_.WriteBuffer(outBuffer_.get(), kCodecBufferSize);
    outPos_ = 0;
}

void TCodecIo::Finish() {
    if (outPos_ > 0) out_.WriteBuffer(outBuffer_.get(), static_cast<std::int32_t>(outPos_));
    outPos_ = 0;
}

}  // namespace codec
