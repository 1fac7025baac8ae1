#include "app/product_info.h"

#include <cstring>

namespace app {

void TProductInfo::Parse(const char* data, std::size_t size) {
    const char* at = data;
    const char* const end = data + size;
    for (const char* TProductInfo::*field : kProductFields) {
        // No NUL before the end: this field and the ones after it keep their values.
        const auto* nul = at == end ? nullptr : static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (nul == nullptr) return;
        if (static_cast<std::size_t>(nul - at) <= kMaxProductField) this->*field = at;
        at = nul + 1;
    }
}

void TProductInfo::Read(runtime::IResourceSource& resources) {
    const runtime::ResourceResult found = resources.Open(kProductResourceType, kProductResourceName, "");
    // Not found: no bytes, nothing changes.
    Parse(found.data, static_cast<std::size_t>(found.size));
}

std::string EncodeProductInfo(const TProductInfo& info) {
    std::string bytes;
    for (const char* TProductInfo::*field : kProductFields) {
        bytes += info.*field;
        bytes += '\0';
    }
    return bytes;
}

bool UserScope(const TProductInfo& info) { return std::strcmp(info.Scope, kScopeUser) == 0; }

}  // namespace app
