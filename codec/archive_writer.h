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

    void Add(const TArchiveEntrySource& entry);
    // Writes the final TotalSize into the archive header.
    void Finish();

    static const char* MethodIdFor(std::uint8_t method);

private:
    runtime::TStream& out_;
    TArchiveCodec& codec_;
    std::uint8_t method_;
    std::int32_t start_;
    std::int64_t total_ = 0;
};

}  // namespace codec
