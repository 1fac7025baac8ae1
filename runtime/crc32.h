// CRC-32 as zip and PNG compute it: the reflected polynomial 0xEDB88320, the register
// starting and ending inverted. The install record keeps one for every file the setup
// writes, so that the uninstall tells the setup's bytes from a file the user changed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// A checksum computed piece by piece: the bytes given to Update, in order.
class TCrc32 {
public:
    void Update(const void* data, std::size_t size);
    std::uint32_t Value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

// The checksum of one piece of bytes.
std::uint32_t Crc32(const void* data, std::size_t size);

}  // namespace runtime
