// Random access to the bytes of a file that is read as a program image: the bytes in
// memory, or a stream over the file, so that a setup of a gigabyte is listed without
// loading it. Also a stream over a window of another stream, through which kirv reads
// the archive that a setup carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/stream.h"

namespace pe {

class IByteSource {
public:
    IByteSource() = default;
    IByteSource(const IByteSource&) = delete;
    IByteSource& operator=(const IByteSource&) = delete;
    virtual ~IByteSource() = default;

    virtual std::uint64_t Size() const = 0;
    // Copies size bytes from offset into dest; the caller keeps offset + size within
    // Size(). Raises runtime::EReadError when the file gives fewer.
    virtual void Read(std::uint64_t offset, std::size_t size, void* dest) const = 0;
};

// Bytes held by the source itself.
class TStringSource : public IByteSource {
public:
    explicit TStringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::size_t size, void* dest) const override;
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Bytes that someone else keeps alive while the source lives.
class TViewSource : public IByteSource {
public:
    explicit TViewSource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::size_t size, void* dest) const override;

private:
    std::string_view bytes_;
};

// A stream read by position: each Read seeks first. The stream stays the caller's and
// must outlive the source; one thread at a time.
class TStreamSource : public IByteSource {
public:
    explicit TStreamSource(runtime::TStream& stream);
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::size_t size, void* dest) const override;

private:
    runtime::TStream& stream_;
    std::uint64_t size_;
};

// A read-only stream over [start, start + size) of another stream, which it owns:
// positions are relative to the window's start and the window's end is its end.
class TStreamWindow : public runtime::TStream {
public:
    TStreamWindow(std::unique_ptr<runtime::TStream> stream, std::int32_t start, std::int32_t size);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override;
    std::int32_t Size() override { return size_; }

private:
    std::unique_ptr<runtime::TStream> stream_;
    std::int32_t start_;
    std::int32_t size_;
    std::int32_t position_ = 0;
};

}  // namespace pe
