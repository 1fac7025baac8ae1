/*
 * Builds whole-buffer transfers and copying on the basic Read, Write and Seek of a stream, and
 * implements two streams over memory. Read and Write may move fewer bytes than asked, whereas
 * ReadBuffer and WriteBuffer loop until everything is moved or throw. Both memory streams share
 * the same seek arithmetic.
 */
#include "runtime/stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/exception.h"

namespace runtime {

// Measures by seeking to the end, then puts the position back, so the stream must be seekable.
std::int32_t TStream::Size() {
    const std::int32_t here = Position();
    const std::int32_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const std::int32_t n = Read(out, count);
        // No progress means that the rest cannot come. If 10 bytes are wanted and 4 arrive, the
        // next call asks for 6; a 0 then throws, with the 4 already in the buffer.
        if (n <= 0) throw EReadError();
        out += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const std::int32_t n = Write(in, count);
        if (n <= 0) throw EWriteError();
        in += n;
        count -= n;
    }
}

std::int32_t TStream::CopyFrom(TStream& source, std::int32_t count) {
    if (count <= 0) return 0;
    constexpr std::int32_t kBlock = 64 * 1024;
    // Small copies allocate only what they need. A count of 150000 moves as 65536, 65536 and 18928
    // bytes.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(count, kBlock)));
    std::int32_t left = count;
    while (left > 0) {
        const std::int32_t n = std::min(left, kBlock);
        // Throws when the source runs short; blocks written earlier stay in the target.
        source.ReadBuffer(block.data(), n);
        WriteBuffer(block.data(), n);
        left -= n;
    }
    return count;
}

namespace {

// Resolves a seek request against a current position and a size; a result below 0
// clamps to 0 so that no stream ever stands before its start.
std::int32_t Resolve(std::int32_t offset, SeekOrigin origin, std::int32_t position, std::int32_t size) {
    // Summed in 64 bits so that a large position plus an offset cannot overflow before the clamp.
    // With size 100, -10 from the end gives 90 and -200 gives 0. The size is no upper limit: a
    // position may lie past the end.
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position;
    if (origin == SeekOrigin::End) base = size;
    const std::int64_t target = std::clamp<std::int64_t>(base + offset, 0, INT32_MAX);
    return static_cast<std::int32_t>(target);
}

}  // namespace

// The bytes are not copied, so they must outlive the stream. A negative size counts as empty.
TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* data, std::int32_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(std::max(size, 0)) {}

std::int32_t TReadOnlyMemoryStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    const std::int32_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

// Accepting nothing makes WriteBuffer throw EWriteError for any positive count.
std::int32_t TReadOnlyMemoryStream::Write(const void*, std::int32_t) { return 0; }

std::int32_t TReadOnlyMemoryStream::Seek(std::int32_t offset, SeekOrigin origin) {
    position_ = Resolve(offset, origin, position_, size_);
    return position_;
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
    const auto size = static_cast<std::int32_t>(bytes_.size());
    if (count <= 0 || position_ >= size) return 0;
    const std::int32_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    const std::int64_t end = static_cast<std::int64_t>(position_) + count;
    // A write that would pass the largest 32-bit position is refused whole, leaving data and
    // position unchanged.
    if (end > INT32_MAX) return 0;
    // Growing fills any gap with zeros: 5 bytes written at position 15 of a 10-byte stream make it
    // 20 long, with bytes 10 to 14 zero.
    if (static_cast<std::size_t>(end) > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end));
    std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = static_cast<std::int32_t>(end);
    return count;
}

std::int32_t TMemoryStream::Seek(std::int32_t offset, SeekOrigin origin) {
    position_ = Resolve(offset, origin, position_, static_cast<std::int32_t>(bytes_.size()));
    return position_;
}

}  // namespace runtime
