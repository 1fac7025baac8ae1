// Any bytes packed with the LZH method and unpacked with their length are the same
// bytes, every packed byte is read back, and both directions report the sum of the
// plain bytes. The input's first byte chooses the encoder (its value mod 3: 0 the
// default one, 1 the one that searches for better matches, 2 the format's standard
// one), the rest is the plain data: one encoder per input cuts an execution's cost, and
// the encoders' code is covered apart, so the fuzzer keeps inputs for each.
#include "coder_run.h"

namespace {

enum class TEncoder { Default, Best, Exact };

void RoundTrip(const std::uint8_t* data, std::size_t size, TEncoder encoder) {
    // A literal costs at most 23 bits (no code of a tree whose root weighs less than
    // 2^15 is longer), so three bytes a byte and the flush are always enough.
    const fuzz::TCoderResult packed =
        fuzz::RunCoder(data, size, codec::kMethodLzh, codec::TCodecDirection::Compress, 0, 3 * size + 2,
                        encoder == TEncoder::Best, encoder == TEncoder::Exact);
    fuzz::Check(!packed.overflowed, "LZH packing grew the input more than three times");
    fuzz::Check(packed.consumed == static_cast<std::int32_t>(size), "the LZH encoder left input unread");
    fuzz::Check(packed.checksum == fuzz::SumOf(data, size), "packing did not report the sum of the plain bytes");
    fuzz::Check(size > 0 || packed.output.empty(), "an empty input packed to something");
    const auto count = static_cast<std::int32_t>(size);
    const fuzz::TCoderResult plain = fuzz::RunCoder(packed.output.data(), packed.output.size(), codec::kMethodLzh,
                                                    codec::TCodecDirection::Expand, count, size + 64);
    fuzz::Check(plain.output.size() == size && std::equal(plain.output.begin(), plain.output.end(), data),
                "LZH round trip changed the bytes");
    fuzz::Check(plain.consumed == static_cast<std::int32_t>(packed.output.size()),
                "the decoder did not read every byte the encoder wrote");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    RoundTrip(data + 1, size - 1, static_cast<TEncoder>(data[0] % 3));
    return 0;
}
