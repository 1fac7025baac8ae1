/*
 * Wraps C stdio files as runtime streams and adds filters that sum, record or count the bytes
 * passing through. The Open functions turn a path into a stream that either owns its file or
 * borrows stdin or stdout. Writes go into stdio's buffer, so a full disk may show only at Close,
 * or for printed text at FinishStandardOutput. The filters change their counters only for bytes
 * handed to Write or returned by Read.
 */
#include "tools/kirv/streams.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "codec/archive_format.h"
#include "runtime/exception.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

bool IsStandard(const std::string& path) { return path.empty() || path == "-"; }

}  // namespace

std::unique_ptr<TStdioStream> TStdioStream::OpenInput(const std::string& path) {
    if (IsStandard(path)) {
        platform::SetBinaryMode(stdin);
        return std::make_unique<TStdioStream>(stdin, false, kStandardInput);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw ECannotOpen(path, std::strerror(errno));
    return std::make_unique<TStdioStream>(f, true, path);
}

std::unique_ptr<TStdioStream> TStdioStream::OpenOutput(const std::string& path) {
    if (IsStandard(path)) {
        // Text already buffered must leave before the mode changes, or it would go out under the
        // binary mode.
        std::fflush(stdout);
        platform::SetBinaryMode(stdout);
        return std::make_unique<TStdioStream>(stdout, false, kStandardOutput);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw ECannotCreate(path, std::strerror(errno));
    return std::make_unique<TStdioStream>(f, true, path);
}

std::unique_ptr<TStdioStream> TStdioStream::OpenDevice(const std::string& path) {
    std::string reason;
    std::FILE* f = platform::OpenDeviceForWriting(platform::NativePath(path), reason);
    if (f == nullptr) throw ECannotOpen(path, reason);
    return std::make_unique<TStdioStream>(f, true, path);
}

// Closes without reporting: a caller that must know whether the last buffered bytes were written
// calls Close first.
TStdioStream::~TStdioStream() {
    if (owned_ && file_ != nullptr) std::fclose(file_);
}

std::int32_t TStdioStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || file_ == nullptr) return 0;
    return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int32_t TStdioStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0 || file_ == nullptr) return 0;
    // Cleared so that a short write that sets no errno is reported as 0, not with the reason of an
    // older failure.
    errno = 0;
    const std::size_t n = std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_);
    if (n != static_cast<std::size_t>(count)) throw EOutputFailed(name_, errno);
    return count;
}

std::int32_t TStdioStream::Seek(std::int32_t offset, runtime::SeekOrigin origin) {
    if (file_ == nullptr) return 0;
    const int whence = origin == runtime::SeekOrigin::Beginning ? SEEK_SET
                       : origin == runtime::SeekOrigin::Current ? SEEK_CUR
                                                                 : SEEK_END;
    // A plain position query skips fseek, which would flush or drop the buffer. The result of a
    // move is not checked; ftell then tells where the file really stands.
    if (!(offset == 0 && whence == SEEK_CUR)) std::fseek(file_, offset, whence);
    const long here = std::ftell(file_);
    if (here < 0) return 0;
    // The position is 32 bits wide here, so larger ones are reported as INT32_MAX.
    return here > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(here);
}

void TStdioStream::Close() {
    if (file_ == nullptr) return;
    errno = 0;
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // Saved before fclose can overwrite it: the first failure is the one reported.
    int error = errno;
    if (owned_) {
        if (std::fclose(file_) != 0 && ok) {
            ok = false;
            error = errno;
        }
        // A closed file makes later calls return 0 and leaves the destructor nothing to close. A
        // borrowed stream keeps its pointer and stays usable.
        file_ = nullptr;
    }
    if (!ok) throw EOutputFailed(name_, error);
}

void CheckStandardOutput() {
    if (std::ferror(stdout) != 0) throw EOutputFailed(kStandardOutput, errno);
}

void FinishStandardOutput() {
    std::cout.flush();
    // A write that failed before (help text, say) left its reason in errno, unless
    // the flush fails now and gives its own.
    const int before = errno;
    errno = 0;
    if (std::fflush(stdout) != 0) throw EOutputFailed(kStandardOutput, errno);
    if (std::ferror(stdout) != 0 || !std::cout) throw EOutputFailed(kStandardOutput, before);
}

std::int32_t TSummingStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    // Checked before any state changes: with a limit of 10 and 8 bytes written, a write of 3
    // raises and passes nothing on.
    if (written_ + count > limit_) throw EOutputPastSize();
    written_ += count;
    const std::int32_t n = inner_ != nullptr ? inner_->Write(buffer, count) : count;
    // Sums only the n bytes the inner stream took.
    if (n > 0) sum_ = codec::AddToChecksum(sum_, static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n));
    return n;
}

std::int32_t TRecordingStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    pieces_.push_back(count);
    return count;
}

// Pieces of 3 and 5 bytes are written from offsets 0 and 3; the piece sizes always add up to the
// stored bytes.
void TRecordingStream::WriteTo(runtime::TStream& to) const {
    std::size_t at = 0;
    for (const std::int32_t piece : pieces_) {
        to.WriteBuffer(bytes_.data() + at, piece);
        at += static_cast<std::size_t>(piece);
    }
}

std::int32_t TCountingReader::Read(void* buffer, std::int32_t count) {
    const std::int32_t n = inner_.Read(buffer, count);
    if (n > 0) count_ += n;
    return n;
}

}  // namespace kirv
