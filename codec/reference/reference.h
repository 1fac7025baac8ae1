// The reference coders: the plain, byte-at-a-time reading of each method, kept beside
// the fast coders that the driver runs. They define what the fast coders must produce,
// byte for byte and stream read for stream read, and the differential tests hold the
// two against each other. Same entries and contracts as codec/rle.h and codec/lzh.h.
#pragma once

#include <cstdint>

#include "codec/codec_io.h"
#include "codec/rle.h"

namespace codec::reference {

void RleCompress(TCodecIo& io);
void RleExpand(TCodecIo& io);
void LzhExpand(TCodecIo& io, std::int32_t count);
void LzhCompress(TCodecIo& io);

}  // namespace codec::reference
