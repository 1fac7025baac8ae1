// Byte streams: the abstract stream with its complete-read and complete-write helpers,
// a read-only stream over bytes held elsewhere, and a growable stream in memory.
// Positions and sizes are signed 32-bit, as everywhere in the archive format.
#pragma once

#include <cstdint>
#include <vector>

namespace runtime {

enum class SeekOrigin { Beginning, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read, 0 at the end.
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    // Writes up to count bytes; returns how many were taken.
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // Moves the position and returns the new one. A position past the end is allowed;
    // reads there return 0.
    virtual std::int32_t Seek(std::int32_t offset, SeekOrigin origin) = 0;
    virtual std::int32_t Size();

    std::int32_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int32_t position) { Seek(position, SeekOrigin::Beginning); }

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::int32_t count);
    // Writes exactly count bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, std::int32_t count);
    // Copies exactly count bytes from source (from its current position); raises
    // EReadError when the source ends early and EWriteError on a short write.
    // A count of 0 or less copies nothing. Returns the count copied.
    std::int32_t CopyFrom(TStream& source, std::int32_t count);
};

// A read-only stream over bytes that someone else keeps alive (a resource, a mapped
// file, a test's array). Writes take nothing.
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, std::int32_t size);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, SeekOrigin origin) override;
    std::int32_t Size() override { return size_; }

    const std::uint8_t* Data() const { return data_; }

private:
    const std::uint8_t* data_;
    std::int32_t size_;
    std::int32_t position_ = 0;
};

// A readable, writable stream in memory that grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, SeekOrigin origin) override;
    std::int32_t Size() override { return static_cast<std::int32_t>(bytes_.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int32_t position_ = 0;
};

}  // namespace runtime
