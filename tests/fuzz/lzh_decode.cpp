// Any bytes as LZH packed data: the first three bytes give the count to produce (up
// to 1 MiB, and at most what the rest can yield: LzhMaxExpandedSize), the rest is the
// packed stream. The decoder produces the count, or up to 59 bytes more when its last
// match passes it, whatever the stream holds: a damaged or short stream decodes all
// the same (bits past its end read as 0). The bound keeps the cost of an input in
// proportion to its size, as in kirv, which refuses larger counts.
#include "codec/lzh.h"
#include "coder_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 256 * 1024) return 0;
    const auto count = static_cast<std::int32_t>(
        std::min<std::int64_t>(fuzz::CountFrom(data), codec::LzhMaxExpandedSize(static_cast<std::int32_t>(size - 3))));
    const fuzz::TCoderResult r = fuzz::RunCoder(data + 3, size - 3, codec::kMethodLzh, codec::TCodecDirection::Expand,
                                                count, static_cast<std::size_t>(count) + 64);
    fuzz::Check(!r.overflowed, "LZH output longer than the count and one match");
    const auto produced = static_cast<std::int32_t>(r.output.size());
    fuzz::Check(produced >= count && produced < count + 60, "LZH output not the count it was asked for");
    return 0;
}
