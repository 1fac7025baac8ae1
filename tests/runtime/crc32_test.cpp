// CRC-32: the published check values, and a checksum made piece by piece equal to the
// whole's wherever the pieces are cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/crc32.h"

namespace {

TEST(Crc32, PublishedCheckValues) {
    struct Row {
        std::string bytes;
        std::uint32_t crc;
    };
    const Row rows[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const Row& row : rows) EXPECT_EQ(runtime::Crc32(row.bytes.data(), row.bytes.size()), row.crc) << row.bytes;
}

TEST(Crc32, PiecesGiveTheWholesChecksum) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 13));
    const std::uint32_t whole = runtime::Crc32(bytes.data(), bytes.size());
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{999}, bytes.size()}) {
        runtime::TCrc32 crc;
        crc.Update(bytes.data(), cut);
        crc.Update(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(crc.Value(), whole) << cut;
    }
}

}  // namespace
