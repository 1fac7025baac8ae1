// Writing archives: the archive header, then for each file its entry header, name and
// packed data. The header's TotalSize and each entry's CompressedSize are filled in
// once known, so the output stream must be seekable.
#pragma once

#include <cstdint>
#include <string>

#include "codec/archive_codec.h"
#include "runtime/file_system.h"

namespace codec {

struct TArchiveEntrySource {
    std::string name;              // as stored: relative, backslash separators
    std::uint32_t dosDateTime = 0;
    std::uint16_t attributes = runtime::kAttrArchive;
    runtime::TStream* data = nullptr;  // read from its position, `size` bytes
    std::int32_t size = 0;
};

class TArchiveWriter {
public:
    // method: kMethodStored, kMethodRle or kMethodLzh. A codec Key greater than 0 locks
    // every entry: its checksum includes the key and its lock flag is set.
    TArchiveWriter(runtime::TStream& out, TArchiveCodec& codec, std::uint8_t method);

    // Packs the entry's data straight into the archive.
    void Add(const TArchiveEntrySource& entry);
    // Adds an entry whose data Pack has packed already (`sum` is what it returned), its
    // packedSize bytes read from `packed` where it stands: the archive is the same as Add
    // would make.
    void AddPacked(const TArchiveEntrySource& entry, std::uint32_t sum, runtime::TStream& packed, std::int32_t packedSize);
    // Raises EEntryNameTooLong for a name the entry header cannot hold.
    static void CheckName(const std::string& name);
    // Packs `size` bytes of `data` with the method into `out`; returns the sum of the
    // bytes read. Several threads may pack at once, each with a TPacking of its own.
    static std::uint32_t Pack(const TPacking& packing, std::uint8_t method, runtime::TStream& data, std::int32_t size,
                              runtime::TStream& out);
    // Writes the final TotalSize into the archive header.
    void Finish();

    static const char* MethodIdFor(std::uint8_t method);

private:
    // Writes the entry header (its sizes and checksum still to come) and the name;
    // returns where the header begins.
    std::int32_t BeginEntry(const TArchiveEntrySource& entry, TEntryHeader& header);
    void EndEntry(const TArchiveEntrySource& entry, TEntryHeader& header, std::int32_t headerAt, std::int32_t dataAt,
                  std::uint32_t sum);

    runtime::TStream& out_;
    TArchiveCodec& codec_;
    std::uint8_t method_;
    std::int32_t start_;
    std::int64_t total_ = 0;
};

}  // namespace codec
