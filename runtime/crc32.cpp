#include "runtime/crc32.h"

namespace runtime {

namespace {

// The remainders of the 256 byte values, made at first use: 1 KiB of memory, no bytes
// of the program's file.
struct TCrcTable {
    std::uint32_t entries[256];
    TCrcTable() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

const std::uint32_t* CrcTable() {
    static const TCrcTable table;
    return table.entries;
}

}  // namespace

void TCrc32::Update(const void* data, std::size_t size) {
    const std::uint32_t* table = CrcTable();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = state_;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    state_ = c;
}

std::uint32_t Crc32(const void* data, std::size_t size) {
    TCrc32 crc;
    crc.Update(data, size);
    return crc.Value();
}

}  // namespace runtime
