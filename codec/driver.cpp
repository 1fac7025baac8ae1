/*
 * Runs one entry's bytes through the coder its method number selects and judges the outcome by a
 * byte sum. ExpandData sends RLE and LZH to ExpandCoded and custom methods to the application's
 * expander, then hands the sum to CheckSum. PackCoded goes the other way and returns the sum of
 * the plain bytes it read, the same figure ExpandCoded gives for the bytes it wrote.
 */
#include "codec/driver.h"

#include <new>

#include "codec/archive_format.h"
#include "codec/errors.h"
#include "codec/lzh.h"
#include "codec/rle.h"
#include "runtime/clock.h"

namespace codec {

std::uint8_t MethodFromId(const std::string& methodId, const TExpansion& expansion) {
    const int known = MethodNumberById(methodId);
    if (known == kMethodRle || known == kMethodLzh) return static_cast<std::uint8_t>(known);
    if (expansion.custom != nullptr && *expansion.custom) {
        if (known == kMethodCustom) return kMethodCustom;
        // RLE, LZH and the custom id are settled by now, but the stored id is not, so a recognizer
        // may claim that one too.
        if (expansion.recognize != nullptr && *expansion.recognize) {
            bool recognized = false;
            (*expansion.recognize)(methodId, recognized);
            if (recognized) return kMethodCustom;
        }
    }
    if (known != kMethodStored) throw EUnrecognizedCompressionMethod();
    return kMethodStored;
}

std::uint32_t ExpandCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                          std::int32_t destSize, std::uint8_t method, const TShowProgressEvent& progress,
                          bool* pastEnd) {
    try {
        TCodecIo io(source, dest, sourceSize, progress);
        if (method == kMethodRle) RleExpand(io);
        // pastEnd is set but not cleared here, so the caller has to start it at false.
        if (method == kMethodLzh && !LzhExpand(io, destSize) && pastEnd != nullptr) *pastEnd = true;
        // OutSum is complete only after Finish, which also writes the last partly filled buffer.
        io.Finish();
        return io.OutSum;
    } catch (const std::bad_alloc&) {
        // The buffers of TCodecIo are allocated inside the try as well, so their failure raises
        // the same error as a coder's.
        throw runtime::EOutOfMemory();
    }
}

std::uint32_t PackCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t size, std::uint8_t method,
                        const TPacking& packing) {
    try {
        TCodecIo io(source, dest, size, packing.progress);
        if (method == kMethodRle) RleCompress(io);
        if (method == kMethodLzh) {
            if (packing.best) {
                LzhCompressBest(io);
            } else if (packing.exact) {
                LzhCompressExact(io);
            } else {
                LzhCompress(io);
            }
        }
        io.Finish();
        return io.InSum;
    } catch (const std::bad_alloc&) {
        throw runtime::EOutOfMemory();
    }
}

void ExpandData(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                std::uint32_t checksum, std::uint8_t method, const std::string& methodId, bool locked,
                const TExpansion& expansion, std::int32_t* elapsed) {
    if (locked && expansion.key == 0) throw EInvalidKey();
    // Stays 0 when no method runs, so an unlocked custom entry without an expander passes CheckSum
    // only if its stored checksum is 0.
    std::uint32_t running = 0;
    const std::uint32_t started = runtime::TickCount();
    switch (method) {
    case kMethodStored:
        if (sourceSize > 0) dest.CopyFrom(source, sourceSize);
        break;
    case kMethodRle:
    case kMethodLzh:
        running = ExpandCoded(dest, source, sourceSize, destSize, method, expansion.progress);
        break;
    case kMethodCustom:
        if (expansion.custom != nullptr && *expansion.custom) {
            std::int32_t sum = 0;
            (*expansion.custom)(dest, source, sourceSize, destSize, methodId, sum);
            running = static_cast<std::uint32_t>(sum);
        }
        break;
    default:
        break;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    if (elapsed != nullptr) *elapsed = static_cast<std::int32_t>(runtime::TickCount() - started);
    if (method != kMethodStored) CheckSum(running, checksum, locked, expansion.key);
}

void CheckSum(std::uint32_t sum, std::uint32_t checksum, bool locked, std::int32_t key) {
    if (sum == checksum) return;
    if (!locked) throw EBadChecksum();
    // With sum 1000 and a stored checksum of 1042, key 42 passes and key 41 raises. Damaged data
    // in a locked entry ends in the same error, since the sum cannot tell it from a wrong key.
    if (sum + static_cast<std::uint32_t>(key) != checksum) throw EInvalidKey();
}

}  // namespace codec
