// Shared pieces of the fuzz targets: the entry point every target defines, a check
// that stops the process with a message (libFuzzer and the replay runner both count a
// stop as a finding), and streams that bound what one input may make the codec do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Stops the process when a property does not hold.
inline void Check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property violated: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

// The count of bytes an LZH decoder is asked for, from the first three bytes of an
// input: their low 21 bits, shifted right by 3 times the top 3 bits (so that small
// counts are as common as large ones), and at most 1 MiB.
inline std::int32_t CountFrom(const std::uint8_t* data) {
    const std::uint32_t value = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                (static_cast<std::uint32_t>(data[2] & 0x1F) << 16);
    const std::uint32_t shift = 3u * (static_cast<std::uint32_t>(data[2]) >> 5);
    return static_cast<std::int32_t>(std::min<std::uint32_t>(value >> shift, 1u << 20));
}

inline std::uint32_t SumOf(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

// An output stream in memory that keeps what it is given, up to a limit; past the
// limit writes take nothing, so a coder's run ends with the stream's write error.
class TBoundedOutput : public runtime::TStream {
public:
    explicit TBoundedOutput(std::size_t limit) : limit_(limit) {}

    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count <= 0 || bytes.size() >= limit_) return 0;
        const std::size_t n = std::min(static_cast<std::size_t>(count), limit_ - bytes.size());
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Seek(std::int32_t, runtime::SeekOrigin) override { return static_cast<std::int32_t>(bytes.size()); }
    std::int32_t Size() override { return static_cast<std::int32_t>(bytes.size()); }

    std::vector<std::uint8_t> bytes;

private:
    std::size_t limit_;
};

}  // namespace fuzz
