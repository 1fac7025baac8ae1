// The stream codec driver: one entry's packed data through the method's decoder into
// the output stream, and the verdict on the result. (RunCodec, which packs too, is in
// run_codec.cpp.)
#include "codec/driver.h"

#include <new>

#include "codec/archive_codec.h"
#include "codec/errors.h"
#include "codec/lzh.h"
#include "codec/rle.h"
#include "runtime/clock.h"

namespace codec {

std::uint32_t ExpandCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                          std::int32_t destSize, std::uint8_t method, const TShowProgressEvent& progress) {
    try {
        TCodecIo io(source, dest, sourceSize, progress);
        if (method == kMethodRle) RleExpand(io);
        if (method == kMethodLzh) LzhExpand(io, destSize);
        io.Finish();
        return io.OutSum;
    } catch (const std::bad_alloc&) {
        throw runtime::EOutOfMemory();
    }
}

void TArchiveCodec::ProcessStream(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                                  std::int32_t destSize, std::uint32_t checksum, std::uint8_t method,
                                  const std::string& methodId, bool locked) {
    if (locked && Key == 0) throw EInvalidKey();
    std::uint32_t running = 0;
    const std::uint32_t started = runtime::TickCount();
    switch (method) {
    case kMethodStored:
        if (sourceSize > 0) dest.CopyFrom(source, sourceSize);
        break;
    case kMethodRle:
    case kMethodLzh:
        running = ExpandCoded(dest, source, sourceSize, destSize, method, OnShowProgress);
        break;
    case kMethodCustom:
        if (OnExpand) {
            std::int32_t sum = 0;
            OnExpand(dest, source, sourceSize, destSize, methodId, sum);
            running = static_cast<std::uint32_t>(sum);
        }
        break;
    default:
        break;
    }
    ElapsedTime = static_cast<std::int32_t>(runtime::TickCount() - started);
    if (method != kMethodStored) CheckSum(running, checksum, locked, Key);
}

void CheckSum(std::uint32_t sum, std::uint32_t checksum, bool locked, std::int32_t key) {
    if (sum == checksum) return;
    if (!locked) throw EBadChecksum();
    if (sum + static_cast<std::uint32_t>(key) != checksum) throw EInvalidKey();
}

}  // namespace codec
