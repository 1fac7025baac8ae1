// The archive format, described once.
//
// An archive is one byte sequence: a 21-byte archive header, then the entries one
// after another, each a 25-byte entry header, the entry's name and its packed data.
// All integers are little-endian; there is no padding, alignment, trailer or index.
//
// Archive header (offset 0, 21 bytes):
//    0  5  Signature     "KIRV" followed by 0x1A
//    5  3  MethodId      "NON", "RLE", "LZH" or "CUS" (3 ASCII characters, no terminator)
//    8  4  TotalSize     signed: the sum of ExpandedSize over all entries
//   12  1  ArchiveType   1 = caMulti; readers refuse every other value
//   13  4  Reserved      written as 0, never read
//   17  4  LockFlag      signed: 1 when written with a key greater than 0, else 0; never read
//
// Entry (the first at offset 21, each further one right after the previous packed data):
//    0  2  NameLength      signed 16-bit
//    2  4  DateTime        MS-DOS date-time, local (low 16 bits time, high 16 bits date)
//    6  2  Attributes      the platform's file attribute bits (0x20 archive, 0x01 read-only)
//    8  4  ExpandedSize    signed: bytes of the file when expanded
//   12  4  CompressedSize  signed: bytes of packed data after the name
//   16  1  Method          0 stored, 1 run-length, 2 LZH, 3 custom
//   17  4  Checksum        sum of the expanded bytes mod 2^32, plus the key when locked
//   21  4  LockFlag        signed: greater than 0 when the entry is locked with a key
//   25  NameLength bytes   the name: a relative path with backslashes, or one that
//                          begins with a backslash and is used as it stands
//   25+NameLength  CompressedSize bytes  the packed data
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codec/lzh.h"
#include "codec/rle.h"
#include "runtime/stream.h"
#include "runtime/string_list.h"

namespace codec {

inline constexpr std::array<std::uint8_t, 5> kSignature = {'K', 'I', 'R', 'V', 0x1A};
inline constexpr std::int32_t kArchiveHeaderSize = 21;
inline constexpr std::int32_t kEntryHeaderSize = 25;
// The smallest stream that can hold an entry: an archive header and one entry header.
inline constexpr std::int32_t kSmallestArchiveWithEntry = kArchiveHeaderSize + kEntryHeaderSize;
inline constexpr std::uint8_t caMulti = 1;
inline constexpr std::int32_t kMaxNameLength = 32767;

// Method numbers of an entry.
inline constexpr std::uint8_t kMethodStored = 0;
inline constexpr std::uint8_t kMethodRle = 1;
inline constexpr std::uint8_t kMethodLzh = 2;
inline constexpr std::uint8_t kMethodCustom = 3;

// The most bytes that `packedSize` bytes of stored data yield: themselves (0 for a size of
// 0 or less, as the other methods' bounds).
constexpr std::int64_t StoredMaxExpandedSize(std::int32_t packedSize) { return packedSize <= 0 ? 0 : packedSize; }

// One method of the format.
struct TMethodInfo {
    std::uint8_t Number;  // an entry's Method
    const char* Id;       // the archive header's MethodId (3 characters)
    const char* Name;     // what kirv's -m takes, or null: the codec cannot pack it
    // The most bytes that packed data of a size can yield, or null: only the method's
    // own expander knows.
    std::int64_t (*MaxExpandedSize)(std::int32_t packedSize);
};

// The methods, one row each, in the order of their numbers.
inline constexpr std::array<TMethodInfo, 4> kMethods = {{
    // 0: the bytes as they are
    {kMethodStored, "NON", "non", StoredMaxExpandedSize},
    // 1: run-length codes (rle.h)
    {kMethodRle, "RLE", "rle", RleMaxExpandedSize},
    // 2: an LZ coder over a 4096-byte window with an adaptive Huffman code (lzh_model.h)
    {kMethodLzh, "LZH", "lzh", LzhMaxExpandedSize},
    // 3: the application's own, expanded through TArchiveCodec::OnExpand; its yield is
    // unknown
    {kMethodCustom, "CUS", nullptr, nullptr},
}};

static_assert(kMethods[kMethodStored].Number == kMethodStored && kMethods[kMethodRle].Number == kMethodRle &&
              kMethods[kMethodLzh].Number == kMethodLzh && kMethods[kMethodCustom].Number == kMethodCustom);

// The row of a method number, or null for a number of no method.
constexpr const TMethodInfo* MethodByNumber(std::uint8_t number) {
    return number < kMethods.size() ? &kMethods[number] : nullptr;
}

// The Number of the method whose Id is `id`, or -1 for an id of no method.
inline int MethodNumberById(const std::string& id) {
    for (const TMethodInfo& method : kMethods)
        if (id == method.Id) return method.Number;
    return -1;
}

struct TArchiveHeader {
    std::array<std::uint8_t, 5> Signature{};
    std::array<char, 3> MethodId{};
    std::int32_t TotalSize = 0;
    std::uint8_t ArchiveType = 0;
    std::uint32_t Reserved = 0;
    std::int32_t LockFlag = 0;
};

struct TEntryHeader {
    std::int16_t NameLength = 0;
    std::uint32_t DateTime = 0;
    std::uint16_t Attributes = 0;
    std::int32_t ExpandedSize = 0;
    std::int32_t CompressedSize = 0;
    std::uint8_t Method = 0;
    std::uint32_t Checksum = 0;
    std::int32_t LockFlag = 0;
};

// The catalogue record of one entry, attached to its name in a string list.
class TPackedFileInfo : public runtime::TListObject {
public:
    std::uint32_t DateTime = 0;
    std::uint16_t Attributes = 0;
    std::int32_t ExpandedSize = 0;
    std::int32_t CompressedSize = 0;
    std::uint8_t Method = 0;
    std::uint32_t Checksum = 0;
    std::int32_t HeaderPosition = 0;  // where the entry header begins in the archive stream
    bool Locked = false;
};

// Byte layouts of the two headers.
std::array<std::uint8_t, kArchiveHeaderSize> EncodeArchiveHeader(const TArchiveHeader& header);
TArchiveHeader DecodeArchiveHeader(const std::uint8_t* bytes);
std::array<std::uint8_t, kEntryHeaderSize> EncodeEntryHeader(const TEntryHeader& header);
TEntryHeader DecodeEntryHeader(const std::uint8_t* bytes);

// The header of an archive written with these values: the signature, the method id's
// first three characters (NUL-padded), Reserved 0, and LockFlag 1 when `locked`.
TArchiveHeader MakeArchiveHeader(const std::string& methodId, std::uint8_t archiveType, std::int32_t totalSize,
                                 bool locked);
// Reads the archive header from the stream's start, checks its signature
// (EInvalidHeader) and type (EInvalidHeaderArchiveType) and leaves the stream at the
// first entry header; methodId is the header's three characters, not checked here. A
// stream of fewer than 21 bytes holds no header: it reads as a fresh empty archive (a
// method id of three NULs, TotalSize 0, LockFlag as `locked`).
void ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId, bool locked);
// Reads an entry header and its name where the stream stands; false when no whole
// header and name are there or the NameLength is negative.
bool ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name);

// Adds bytes to a running checksum (an unsigned sum modulo 2^32).
std::uint32_t AddToChecksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t count);

}  // namespace codec
