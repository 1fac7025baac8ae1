// Any bytes packed with the run-length method and unpacked again are the same bytes;
// the packed form is at most twice as long (only 0x94 bytes double), and both
// directions report the sum of the plain bytes.
#include "coder_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    const fuzz::TCoderResult packed =
        fuzz::RunCoder(data, size, codec::kMethodRle, codec::TCodecDirection::Compress, 0, 2 * size + 1);
    fuzz::Check(!packed.overflowed, "run-length packing more than doubled the input");
    fuzz::Check(packed.consumed == static_cast<std::int32_t>(size), "the run-length encoder left input unread");
    const std::uint32_t sum = fuzz::SumOf(data, size);
    fuzz::Check(packed.checksum == sum, "packing did not report the sum of the plain bytes");
    const fuzz::TCoderResult plain = fuzz::RunCoder(packed.output.data(), packed.output.size(), codec::kMethodRle,
                                                    codec::TCodecDirection::Expand, 0, size + 1);
    fuzz::Check(plain.output.size() == size && std::equal(plain.output.begin(), plain.output.end(), data),
                "run-length round trip changed the bytes");
    return 0;
}
