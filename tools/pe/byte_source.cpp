/*
 * Serves ranges of bytes from memory or from a stream, and presents part of a stream as a stream
 * of its own. The sources check the whole range before copying, so a bad request raises and leaves
 * the destination untouched. The window keeps its own position and moves the underlying stream
 * only when it reads.
 */
#include "tools/pe/byte_source.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/exception.h"

namespace pe {

void TStringSource::Read(std::uint64_t offset, std::size_t size, void* dest) const {
    // Subtracting avoids the overflow that offset + size could have: of 10 bytes, offset 8 leaves
    // 2, so a size of 3 raises.
    if (offset > bytes_.size() || size > bytes_.size() - offset) throw runtime::EReadError();
    if (size != 0) std::memcpy(dest, bytes_.data() + offset, size);
}

void TViewSource::Read(std::uint64_t offset, std::size_t size, void* dest) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) throw runtime::EReadError();
    if (size != 0) std::memcpy(dest, bytes_.data() + offset, size);
}

TStreamSource::TStreamSource(runtime::TStream& stream)
    : stream_(stream), size_(static_cast<std::uint64_t>(std::max(stream.Size(), 0))) {}

void TStreamSource::Read(std::uint64_t offset, std::size_t size, void* dest) const {
    if (offset > size_ || size > size_ - offset) throw runtime::EReadError();
    stream_.SetPosition(static_cast<std::int32_t>(offset));
    auto* out = static_cast<std::uint8_t*>(dest);
    while (size > 0) {
        // ReadBuffer takes a 32-bit count, so a larger size goes in pieces.
        const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
        stream_.ReadBuffer(out, piece);
        out += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

TStreamWindow::TStreamWindow(std::unique_ptr<runtime::TStream> stream, std::int32_t start, std::int32_t size)
    : stream_(std::move(stream)), start_(std::max(start, 0)), size_(std::clamp(size, 0, INT32_MAX - start_)) {}

std::int32_t TStreamWindow::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    const std::int32_t wanted = std::min(count, size_ - position_);
    stream_->SetPosition(start_ + position_);
    const std::int32_t n = stream_->Read(buffer, wanted);
    if (n > 0) position_ += n;
    return n;
}

std::int32_t TStreamWindow::Write(const void*, std::int32_t) { return 0; }

std::int32_t TStreamWindow::Seek(std::int32_t offset, runtime::SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == runtime::SeekOrigin::Current) base = position_;
    if (origin == runtime::SeekOrigin::End) base = size_;
    // May lie past the window's end, where Read returns 0.
    position_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(base + offset, 0, INT32_MAX));
    return position_;
}

}  // namespace pe
