// The stream codec driver: one entry's packed data through its method into an output
// stream, and the verdict on what came out; and the other direction, bytes through an
// encoder (PackCoded), which a program that never packs does not link.
//
// Contract:
// - ExpandData reads at most sourceSize bytes from where `source` stands and writes the
//   entry's bytes to `dest`: a plain copy for the stored method, the RLE or LZH decoder,
//   or the application's expander for a custom method (nothing without one, and nothing
//   for a method number beyond the four).
// - A locked entry (`locked`) needs a key: without one it raises EInvalidKey before it
//   reads or writes a byte. The sum of the bytes written must equal the stored checksum
//   (less the key, for a locked entry): else EBadChecksum, or EInvalidKey for a locked
//   entry. A stored entry's sum is not compared.
// - `source` is left wherever the method stopped reading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "codec/codec_io.h"
#include "runtime/stream.h"

namespace codec {

// A custom expander: reads Sourcesize packed bytes from source, writes the expanded
// bytes to dest and sets checksum to the sum of the bytes it wrote.
using TExpandEvent = std::function<void(runtime::TStream& dest, runtime::TStream& source, std::int32_t Sourcesize,
                                        std::int32_t Destsize, const std::string& CompressID, std::int32_t& checksum)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;

// What expanding needs besides the packed bytes. The events are the application's and
// outlive every expansion made with them.
struct TExpansion {
    std::int32_t key = 0;           // of locked entries; 0: none
    TShowProgressEvent progress;    // the percentage of an entry's packed data read
    const TExpandEvent* custom = nullptr;        // the expander of custom methods, or none
    const TRecognizeEvent* recognize = nullptr;  // claims other method ids as custom, or none
};

// The method number an archive header's method id stands for: RLE and LZH as they are;
// "CUS", and an id the recognizer claims, as custom when there is an expander; "NON" as
// stored. Any other id raises EUnrecognizedCompressionMethod.
std::uint8_t MethodFromId(const std::string& methodId, const TExpansion& expansion);

// Expands one entry's packed data (see the contract above). `elapsed`, when given, is
// set to the milliseconds the method took, before the verdict.
void ExpandData(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                std::uint32_t checksum, std::uint8_t method, const std::string& methodId, bool locked,
                const TExpansion& expansion, std::int32_t* elapsed = nullptr);

// What packing needs besides the bytes: where it reports progress and which LZH
// encoder packs. TArchiveCodec::Packing() makes one from the component's settings.
struct TPacking {
    TShowProgressEvent progress;  // the percentage of the input read
    bool best = false;            // LzhCompressBest, matches chosen for a smaller stream
    bool exact = false;           // LzhCompressExact, the standard encoder's stream; best goes first
};

// Packs `size` bytes of `source` with RLE or LZH into `dest` (any other method writes
// nothing); returns the sum of the bytes read. Running out of memory raises EOutOfMemory.
std::uint32_t PackCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t size, std::uint8_t method,
                        const TPacking& packing);

// Runs `sourceSize` packed bytes of `source` through the method's decoder (RLE or LZH;
// any other method writes nothing) into `dest` and returns the sum of the bytes written.
// destSize is the LZH stream's plain size; with `pastEnd`, it is set when the LZH decoder
// took bits beyond the packed data to make them (LzhExpand). Running out of memory
// raises EOutOfMemory.
std::uint32_t ExpandCoded(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                          std::int32_t destSize, std::uint8_t method, const TShowProgressEvent& progress,
                          bool* pastEnd = nullptr);

// The verdict on an expanded entry: `sum`, the sum of its expanded bytes, against its stored
// checksum, which holds the key too when the entry is locked. Raises EBadChecksum for an
// unlocked entry whose sum differs, EInvalidKey for a locked one whose sum and key differ.
void CheckSum(std::uint32_t sum, std::uint32_t checksum, bool locked, std::int32_t key);

}  // namespace codec
