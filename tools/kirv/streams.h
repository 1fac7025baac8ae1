// Streams of the tool: standard input and output (or a named file) as a stream, a
// writer that sums what passes, a reader that counts what passes, and the checks on
// the text that commands print to standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/stream.h"

namespace kirv {

// A C stdio stream. Sequential use only: Seek reports the position and moves when
// the file allows it.
class TStdioStream : public runtime::TStream {
public:
    // Opens the named file for reading or for writing, or takes standard input or
    // output for "" and "-" (switched to binary mode). Raises ECannotOpen or
    // ECannotCreate, with the system's reason.
    static std::unique_ptr<TStdioStream> OpenInput(const std::string& path);
    static std::unique_ptr<TStdioStream> OpenOutput(const std::string& path);
    // Opens a device or FIFO that exists (platform::OpenDeviceForWriting) as the output;
    // raises ECannotOpen with the reason.
    static std::unique_ptr<TStdioStream> OpenDevice(const std::string& path);
    // Takes a stdio stream, named `name` in reports; closes it at the end when `owned`.
    TStdioStream(std::FILE* file, bool owned, std::string name)
        : file_(file), owned_(owned), name_(std::move(name)) {}
    ~TStdioStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    // Raises EOutputFailed, with the system's reason, when the bytes are not all taken.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override;

    // Flushes written bytes and closes a named file; raises EOutputFailed when they
    // could not all be written.
    void Close();
    bool IsNamedFile() const { return owned_; }

private:
    std::FILE* file_;
    bool owned_;
    std::string name_;
};

// Raises EOutputFailed for standard output when a write to it has failed. Commands
// that print many lines check after each, so that they stop at the first failure.
void CheckStandardOutput();
// Flushes standard output (the C and the C++ streams) and then checks it; main()
// does this once at the end of every command.
void FinishStandardOutput();

// Sums the bytes written through it modulo 2^32 and passes them on to another stream,
// or, without one, takes every byte and keeps none.
class TSummingStream : public runtime::TStream {
public:
    explicit TSummingStream(runtime::TStream* inner = nullptr) : inner_(inner) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override {
        return inner_ != nullptr ? inner_->Seek(offset, origin) : 0;
    }

    std::uint32_t Sum() const { return sum_; }
    // Output past `most` bytes raises EOutputPastSize before any of it is passed on.
    void Limit(std::int64_t most) { limit_ = most; }

private:
    runtime::TStream* inner_;
    std::uint32_t sum_ = 0;
    std::int64_t written_ = 0;
    std::int64_t limit_ = INT64_MAX;
};

// Keeps every byte written through it, and the size of each write, so that they can be
// written to another stream later in the same pieces (as they would have been written
// there at once: a short write then fails at the same piece).
class TRecordingStream : public runtime::TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t, runtime::SeekOrigin) override { return static_cast<std::int32_t>(bytes_.size()); }

    std::size_t Bytes() const { return bytes_.size(); }
    // Writes the pieces to `to` with WriteBuffer (its errors propagate).
    void WriteTo(runtime::TStream& to) const;

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::int32_t> pieces_;
};

// Reads through another stream and counts the bytes that pass.
class TCountingReader : public runtime::TStream {
public:
    explicit TCountingReader(runtime::TStream& inner) : inner_(inner) {}
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override { return inner_.Seek(offset, origin); }

    std::int64_t Count() const { return count_; }

private:
    runtime::TStream& inner_;
    std::int64_t count_ = 0;
};

}  // namespace kirv
