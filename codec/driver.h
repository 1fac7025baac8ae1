// The expanding half of a coder run, shared by the component's two entry points:
// ProcessStream (driver.cpp), which only ever expands, and RunCodec (run_codec.cpp),
// which also compresses. Kept apart so that a program that only expands (the setup)
// links the decoders and none of the encoders.
#pragma once

#include <cstdint>

#include "codec/codec_io.h"
#include "runtime/stream.h"

namespace codec {

// Runs `sourceSize` packed bytes of `source` through the method's decoder (RLE or LZH;
// any other method writes nothing) into `dest` and returns the sum of the bytes written.
// destSize is the LZH stream's plain size. Running out of memory raises EOutOfMemory.
std::uint32_t ExpandCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                          std::int32_t destSize, std::uint8_t method, const TShowProgressEvent& progress);

// The verdict on an expanded entry: `sum`, the sum of its expanded bytes, against its stored
// checksum, which holds the key too when the entry is locked. Raises EBadChecksum for an
// unlocked entry whose sum differs, EInvalidKey for a locked one whose sum and key differ.
void CheckSum(std::uint32_t sum, std::uint32_t checksum, bool locked, std::int32_t key);

}  // namespace codec
