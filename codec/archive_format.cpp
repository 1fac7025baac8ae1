/*
 * Converts the archive and entry headers between structs and their packed bytes, and reads both
 * from a stream. Each encoder and its decoder repeat the same offsets, so a layout change has to
 * be made in both. The reading functions share nothing but the stream's position:
 * ReadArchiveHeader rewinds and stops at the first entry header, while ReadEntryHeader continues
 * from wherever the stream stands. A caller must therefore move past an entry's packed data before
 * reading the next header.
 */
#include "codec/archive_format.h"

#include <cstring>

#include "codec/errors.h"

namespace codec {

namespace {

// Shifts make the result independent of the host's byte order: 0x1234 is stored as 34 12, and
// through Put32 0x12345678 becomes 78 56 34 12.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFFu);
    Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
// Get16 returns an unsigned value, so shifting the high half by 16 cannot overflow a signed int.
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

std::array<std::uint8_t, kArchiveHeaderSize> EncodeArchiveHeader(const TArchiveHeader& h) {
    // Fields are placed one by one because the struct may contain padding, while in the bytes
    // Reserved follows the single ArchiveType byte directly at offset 13.
    std::array<std::uint8_t, kArchiveHeaderSize> b{};
    std::memcpy(b.data(), h.Signature.data(), 5);
    std::memcpy(b.data() + 5, h.MethodId.data(), 3);
    Put32(b.data() + 8, static_cast<std::uint32_t>(h.TotalSize));
    b[12] = h.ArchiveType;
    Put32(b.data() + 13, h.Reserved);
    Put32(b.data() + 17, static_cast<std::uint32_t>(h.LockFlag));
    return b;
}

// The caller must supply at least 21 readable bytes; no length is checked and no value is judged
// here.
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
    // The cast restores the sign: bytes FF FF give -1, not 65535, which lets ReadEntryHeader
    // refuse the entry.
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

TArchiveHeader MakeArchiveHeader(const std::string& methodId, std::uint8_t archiveType, std::int32_t totalSize,
                                 bool locked) {
    TArchiveHeader header;
    header.Signature = kSignature;
    // An id of "AB" is stored as A, B, NUL, and a fourth character is dropped.
    for (std::size_t i = 0; i < 3; ++i) header.MethodId[i] = i < methodId.size() ? methodId[i] : '\0';
    header.TotalSize = totalSize;
    header.ArchiveType = archiveType;
    header.Reserved = 0;
    header.LockFlag = locked ? 1 : 0;
    return header;
}

void ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId, bool locked) {
    // Set before anything can throw, so after a refused header methodId holds three NULs, although
    // header already holds the decoded values.
    methodId.assign(3, '\0');
    archive.SetPosition(0);
    if (archive.Size() < kArchiveHeaderSize) {
        header = MakeArchiveHeader(methodId, caMulti, 0, locked);
        return;
    }
    std::uint8_t bytes[kArchiveHeaderSize];
    archive.ReadBuffer(bytes, kArchiveHeaderSize);
    header = DecodeArchiveHeader(bytes);
    // The signature is tested first, so a stream of some other kind is reported as an invalid
    // header and not as a wrong archive type.
    if (header.Signature != kSignature) throw EInvalidHeader();
    if (header.ArchiveType != caMulti) throw EInvalidHeaderArchiveType();
    methodId.assign(header.MethodId.data(), 3);
}

bool ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name) {
    std::uint8_t bytes[kEntryHeaderSize];
    std::int32_t got = 0;
    // Read may deliver fewer bytes than asked, so the loop collects the pieces until all 25 are
    // there.
    while (got < kEntryHeaderSize) {
        const std::int32_t n = archive.Read(bytes + got, kEntryHeaderSize - got);
        if (n <= 0) return false;
        got += n;
    }
    header = DecodeEntryHeader(bytes);
    // This must precede the conversion to size_t, where -1 would become an enormous length. A
    // length of 0 is accepted and gives an empty name.
    if (header.NameLength < 0) return false;
    name.assign(static_cast<std::size_t>(header.NameLength), '\0');
    std::int32_t read = 0;
    while (read < header.NameLength) {
        const std::int32_t n = archive.Read(name.data() + read, header.NameLength - read);
        // By now header and name have been overwritten, so after a false result neither is to be
        // used.
        if (n <= 0) return false;
        read += n;
    }
    return true;
}

std::uint32_t AddToChecksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t count) {
    // Taking the earlier sum lets data be added in pieces of any size with the same result. It
    // wraps: 0xFFFFFFFF plus a byte of 2 gives 1.
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

}  // namespace codec
