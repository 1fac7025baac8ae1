// The LZH method's two coders (see lzh_model.h for the stream format).
#pragma once

#include <cstdint>

#include "codec/codec_io.h"

namespace codec {

// Decodes symbols until `count` bytes are produced (a match is always copied whole,
// so the last one may pass the count). A count of 0 or less produces nothing.
void LzhExpand(TCodecIo& io, std::int32_t count);
// Packs all input of the run; an empty input gives an empty output.
void LzhCompress(TCodecIo& io);
// Packs like LzhCompress but chooses its matches by their cost in bits (a parse per
// block), for a smaller stream that LzhExpand reads all the same; slower, and not the
// format's standard encoder, whose output LzhCompress reproduces bit for bit.
void LzhCompressBest(TCodecIo& io);

}  // namespace codec
