#include "tools/pe/pe_version.h"

#include <cstdint>

#include "tools/pe/pe_image.h"

namespace pe {

namespace {

// One block of the resource: wLength, wValueLength, wType, the key (UTF-16, NUL-ended)
// padded to 4 bytes, the value padded to 4 bytes, then the children up to wLength.
struct TBlock {
    std::u16string key;
    std::string_view value;     // the value's bytes
    std::string_view children;  // the children's bytes
};

std::uint16_t Le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
std::size_t Align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// The block at the start of `bytes`; false when it does not fit. `rest` is what follows it.
bool ReadBlock(std::string_view bytes, TBlock& block, std::string_view& rest) {
    if (bytes.size() < 6) return false;
    const std::size_t length = Le16(bytes, 0);
    const bool text = Le16(bytes, 4) == 1;
    // A text value's length counts UTF-16 units, a binary one's bytes.
    const std::size_t valueSize = Le16(bytes, 2) * (text ? 2u : 1u);
    if (length < 6 || length > bytes.size()) return false;
    const std::string_view self = bytes.substr(0, length);
    std::size_t at = 6;
    block.key.clear();
    for (;; at += 2) {
        if (at + 2 > self.size()) return false;
        const char16_t c = Le16(self, at);
        if (c == 0) break;
        block.key += c;
    }
    at = Align4(at + 2);
    if (at > self.size() || valueSize > self.size() - at) return false;
    block.value = self.substr(at, valueSize);
    at = Align4(at + valueSize);
    block.children = at < self.size() ? self.substr(at) : std::string_view();
    const std::size_t next = Align4(length);
    rest = next < bytes.size() ? bytes.substr(next) : std::string_view();
    return true;
}

}  // namespace

std::string VersionString(std::string_view resource, std::string_view key) {
    TBlock root;
    std::string_view after;
    if (!ReadBlock(resource, root, after) || root.key != u"VS_VERSION_INFO") return {};
    // StringFileInfo, its string tables, their strings: three levels, each a list.
    for (std::string_view info = root.children; !info.empty();) {
        TBlock infoBlock;
        if (!ReadBlock(info, infoBlock, info)) return {};
        if (infoBlock.key != u"StringFileInfo") continue;
        for (std::string_view tables = infoBlock.children; !tables.empty();) {
            TBlock table;
            if (!ReadBlock(tables, table, tables)) return {};
            for (std::string_view strings = table.children; !strings.empty();) {
                TBlock string;
                if (!ReadBlock(strings, string, strings)) return {};
                if (!SameName(string.key, key)) continue;
                std::string value;
                for (std::size_t i = 0; i + 1 < string.value.size(); i += 2) {
                    const char16_t c = Le16(string.value, i);
                    if (c == 0) break;
                    value += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
                }
                return value;
            }
        }
    }
    return {};
}

}  // namespace pe
