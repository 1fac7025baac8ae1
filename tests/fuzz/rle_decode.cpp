// Any bytes as run-length packed data: the decoder reads all of them, produces at
// most 128 bytes per input byte (a two-byte run code repeats up to 254 times) and
// reports the sum of what it produced.
#include "coder_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    const std::size_t limit = 128 * size + 1;
    const fuzz::TCoderResult r =
        fuzz::RunCoder(data, size, codec::kMethodRle, codec::TCodecDirection::Expand, 0, limit);
    fuzz::Check(!r.overflowed, "run-length output longer than 128 bytes per input byte");
    fuzz::Check(r.consumed == static_cast<std::int32_t>(size), "the run-length decoder left input unread");
    return 0;
}
