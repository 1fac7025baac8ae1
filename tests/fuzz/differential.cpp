// The fast coders against the reference coders they replace: for any packed bytes the
// two decoders of each method produce the same bytes, read the same input and report
// the same sum; for any plain bytes the two encoders write the same packed bytes.
// The LZH decoder's count is taken from the first three bytes, as in lzh_decode, but
// at most 256 KiB (several model rebuilds and window turns) and at most what the rest
// can yield (LzhMaxExpandedSize): four coders run per input, the reference ones at
// their plain speed, and each input must finish within a second.
#include <algorithm>
#include <functional>

#include "codec/lzh.h"
#include "codec/reference/reference.h"
#include "codec/rle.h"
#include "fuzz_support.h"
#include "runtime/exception.h"

namespace {

struct TOutcome {
    std::vector<std::uint8_t> output;
    std::uint32_t inSum = 0;
    std::uint32_t outSum = 0;
    std::int32_t consumed = 0;
    bool overflowed = false;
};

TOutcome Run(const std::uint8_t* data, std::size_t size, std::size_t limit,
             const std::function<void(codec::TCodecIo&)>& coder) {
    runtime::TReadOnlyMemoryStream in(data, static_cast<std::int32_t>(size));
    fuzz::TBoundedOutput out(limit);
    TOutcome o;
    try {
        codec::TCodecIo io(in, out, static_cast<std::int32_t>(size), nullptr);
        coder(io);
        io.Finish();
        o.inSum = io.InSum;
        o.outSum = io.OutSum;
    } catch (const runtime::EWriteError&) {
        o.overflowed = true;
    }
    o.consumed = in.Position();
    o.output = std::move(out.bytes);
    return o;
}

void Same(const TOutcome& fast, const TOutcome& reference, const char* what) {
    fuzz::Check(fast.overflowed == reference.overflowed && fast.output == reference.output &&
                    fast.inSum == reference.inSum && fast.outSum == reference.outSum &&
                    fast.consumed == reference.consumed,
                what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 64 * 1024) return 0;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(
        {fuzz::CountFrom(data), 256 * 1024, codec::LzhMaxExpandedSize(static_cast<std::int32_t>(size - 3))}));
    const std::uint8_t* packed = data + 3;
    const std::size_t packedSize = size - 3;
    const std::size_t lzhLimit = static_cast<std::size_t>(count) + 64;
    Same(Run(packed, packedSize, lzhLimit, [&](codec::TCodecIo& io) { codec::LzhExpand(io, count); }),
         Run(packed, packedSize, lzhLimit, [&](codec::TCodecIo& io) { codec::reference::LzhExpand(io, count); }),
         "the LZH decoders differ");
    const std::size_t rleLimit = 128 * size + 1;
    Same(Run(data, size, rleLimit, [](codec::TCodecIo& io) { codec::RleExpand(io); }),
         Run(data, size, rleLimit, [](codec::TCodecIo& io) { codec::reference::RleExpand(io); }),
         "the run-length decoders differ");
    const std::size_t packLimit = 3 * size + 2;
    Same(Run(data, size, packLimit, [](codec::TCodecIo& io) { codec::LzhCompressExact(io); }),
         Run(data, size, packLimit, [](codec::TCodecIo& io) { codec::reference::LzhCompress(io); }),
         "the LZH encoders differ");
    Same(Run(data, size, packLimit, [](codec::TCodecIo& io) { codec::RleCompress(io); }),
         Run(data, size, packLimit, [](codec::TCodecIo& io) { codec::reference::RleCompress(io); }),
         "the run-length encoders differ");
    return 0;
}
