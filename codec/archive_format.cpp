/*
 * Converts the archive and entry headers to and from their packed byte layouts, and keeps the
 * running byte sum. Integers are built from single bytes, so neither the machine's byte order nor
 * the unaligned offsets, such as 13 and 17, matter. Encoder and decoder of a header use the same
 * offsets and must change together. Decoding judges nothing: signatures, sizes and method numbers
 * come back as found.
 */
#include "codec/archive_format.h"

#include <cstring>

namespace codec {

namespace {

// Only the low 16 bits of v are written; each cast drops what lies above its byte. Put32 builds on
// this: 0x12345678 goes out as 78 56 34 12.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFFu);
    Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

std::array<std::uint8_t, kArchiveHeaderSize> EncodeArchiveHeader(const TArchiveHeader& h) {
    std::array<std::uint8_t, kArchiveHeaderSize> b{};
    std::memcpy(b.data(), h.Signature.data(), 5);
    std::memcpy(b.data() + 5, h.MethodId.data(), 3);
    Put32(b.data() + 8, static_cast<std::uint32_t>(h.TotalSize));
    b[12] = h.ArchiveType;
    Put32(b.data() + 13, h.Reserved);
    Put32(b.data() + 17, static_cast<std::uint32_t>(h.LockFlag));
    return b;
}

// b must have 21 readable bytes; no length is passed to check against.
TArchiveHeader DecodeArchiveHeader(const std::uint8_t* b) {
    TArchiveHeader h;
    std::memcpy(h.Signature.data(), b, 5);
    std::memcpy(h.MethodId.data(), b + 5, 3);
    h.TotalSize = static_cast<std::int32_t>(Get32(b + 8));
    h.ArchiveType = b[12];
    h.Reserved = Get32(b + 13);
    h.LockFlag = static_cast<std::int32_t>(Get32(b + 17));
    return h;
}

std::array<std::uint8_t, kEntryHeaderSize> EncodeEntryHeader(const TEntryHeader& h) {
    std::array<std::uint8_t, kEntryHeaderSize> b{};
    Put16(b.data(), static_cast<std::uint16_t>(h.NameLength));
    Put32(b.data() + 2, h.DateTime);
    Put16(b.data() + 6, h.Attributes);
    Put32(b.data() + 8, static_cast<std::uint32_t>(h.ExpandedSize));
    Put32(b.data() + 12, static_cast<std::uint32_t>(h.CompressedSize));
    b[16] = h.Method;
    Put32(b.data() + 17, h.Checksum);
    Put32(b.data() + 21, static_cast<std::uint32_t>(h.LockFlag));
    return b;
}

TEntryHeader DecodeEntryHeader(const std::uint8_t* b) {
    TEntryHeader h;
    // The cast brings the sign back: bytes FF FF read as 65535 and become -1, a length that
    // callers can then refuse.
    h.NameLength = static_cast<std::int16_t>(Get16(b));
    h.DateTime = Get32(b + 2);
    h.Attributes = static_cast<std::uint16_t>(Get16(b + 6));
    h.ExpandedSize = static_cast<std::int32_t>(Get32(b + 8));
    h.CompressedSize = static_cast<std::int32_t>(Get32(b + 12));
    h.Method = b[16];
    h.Checksum = Get32(b + 17);
    h.LockFlag = static_cast<std::int32_t>(Get32(b + 21));
    return h;
}

// Passing the previous result as sum continues it over the next block, so the block sizes don't
// affect the outcome. 0xFFFFFFFF plus a byte of 2 wraps to 1.
std::uint32_t AddToChecksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

}  // namespace codec
