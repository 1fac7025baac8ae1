// One run of a coder through the codec's driver over bytes in memory, as the fuzz
// targets use it: the whole input is the source, the output is kept up to a limit.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/archive_codec.h"
#include "fuzz_support.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"

namespace fuzz {

struct TCoderResult {
    std::vector<std::uint8_t> output;
    std::uint32_t checksum = 0;
    std::int32_t consumed = 0;  // where the input stream stands afterwards
    bool overflowed = false;    // the output limit was reached (the run ended with a write error)
};

inline TCoderResult RunCoder(const std::uint8_t* data, std::size_t size, std::uint8_t method,
                             codec::TCodecDirection direction, std::int32_t count, std::size_t outputLimit,
                             bool bestPacking = false, bool exactPacking = false) {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec(fs, resources);
    codec.BestPacking = bestPacking;
    codec.ExactPacking = exactPacking;
    runtime::TReadOnlyMemoryStream in(data, static_cast<std::int32_t>(size));
    TBoundedOutput out(outputLimit);
    TCoderResult result;
    try {
        codec.RunCodec(out, in, static_cast<std::int32_t>(size), count, method, result.checksum, direction);
    } catch (const runtime::EWriteError&) {
        Check(out.bytes.size() == outputLimit, "a write error before the output limit");
        result.overflowed = true;
    }
    result.consumed = in.Position();
    Check(result.consumed <= static_cast<std::int32_t>(size), "read past the source size");
    result.output = std::move(out.bytes);
    // Either way the checksum is the sum of the plain bytes: those produced, or those read.
    if (!result.overflowed && direction == codec::TCodecDirection::Expand)
        Check(result.checksum == SumOf(result.output.data(), result.output.size()), "checksum is not the sum of the output");
    if (direction == codec::TCodecDirection::Compress) Check(result.checksum == SumOf(data, static_cast<std::size_t>(result.consumed)), "checksum is not the sum of the input");
    return result;
}

}  // namespace fuzz
