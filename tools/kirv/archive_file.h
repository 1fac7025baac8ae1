// An archive file opened for reading: its header, its catalogue, and the checks the
// tool adds to the codec's, since an archive file here is outside input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/archive_format.h"
#include "runtime/file_system.h"

namespace kirv {

struct TCatalogueEntry {
    std::string name;  // as stored
    std::shared_ptr<codec::TPackedFileInfo> info;
};

struct TOpenedArchive {
    std::unique_ptr<runtime::TFileStream> stream;
    std::int32_t size = 0;
    codec::TArchiveHeader header;
    std::string methodId;
    std::vector<TCatalogueEntry> entries;
};

// Opens the file, reads and checks its header and lists its entries. A file too
// short to hold an archive header is refused like a wrong header (the codec would
// read it as an empty archive). Raises EFOpenError and the codec's header errors.
TOpenedArchive OpenArchive(codec::TArchiveCodec& codec, const std::string& path);

// What the entry walk shows to be wrong with the archive as a whole: data cut short,
// bytes that no entry accounts for, sizes that do not add up to the header's total.
struct TProblem {
    std::string subject;  // the entry's name, or empty for the archive as a whole
    std::string message;
};
std::vector<TProblem> StructureProblems(const TOpenedArchive& archive);

// Where an entry's packed data begins.
std::int32_t PackedDataPosition(const TCatalogueEntry& entry);

// The codec's verdict on an expanded entry, for the stored method as well, whose
// checksum the codec does not compare: raises EBadChecksum or EInvalidKey.
void CheckStoredEntry(const codec::TPackedFileInfo& info, std::uint32_t sum, std::int32_t key);

// Why the tool cannot expand an entry, or null when it can: a negative size, a custom
// method (its expander belongs to an application) or a method number beyond the four.
// (The codec would write an empty file for any of these and, with a checksum of 0,
// accept it.)
const char* UnexpandableReason(const codec::TPackedFileInfo& info);

// "NON", "RLE", "LZH", "CUS", or "#n" for a number with no method.
std::string MethodName(std::uint8_t method);

}  // namespace kirv
