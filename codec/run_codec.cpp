// RunCodec: one stream through a coder in either direction. Its own translation unit,
// since packing brings in the encoders, which a program that only expands (through
// ProcessStream, driver.cpp) does not need.
#include <new>

#include "codec/archive_codec.h"
#include "codec/driver.h"
#include "codec/lzh.h"
#include "codec/rle.h"
#include "runtime/exception.h"

namespace codec {

void TArchiveCodec::RunCodec(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                             std::int32_t destSize, std::uint8_t method, std::uint32_t& checksum,
                             TCodecDirection direction) {
    if (direction == TCodecDirection::Expand) {
        checksum = ExpandCoded(dest, source, sourceSize, destSize, method, OnShowProgress);
        return;
    }
    try {
        TCodecIo io(source, dest, sourceSize, OnShowProgress);
        if (method == kMethodRle) RleCompress(io);
        if (method == kMethodLzh) {
            if (BestPacking) {
                LzhCompressBest(io);
            } else if (ExactPacking) {
                LzhCompressExact(io);
            } else {
                LzhCompress(io);
            }
        }
        io.Finish();
        checksum = io.InSum;
    } catch (const std::bad_alloc&) {
        throw runtime::EOutOfMemory();
    }
}

}  // namespace codec
