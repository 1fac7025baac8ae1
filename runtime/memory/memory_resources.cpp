#include "runtime/memory/memory_resources.h"

#include <algorithm>

namespace runtime {

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return s;
}

}  // namespace

void TMemoryResources::AddLibrary(const std::string& library) { libraries_.insert(Upper(library)); }

void TMemoryResources::AddResource(const std::string& library, const std::string& type, const std::string& name,
                                   std::vector<std::uint8_t> bytes) {
    if (!library.empty()) AddLibrary(library);
    resources_[{Upper(library), Upper(type), Upper(name)}] = std::move(bytes);
}

ResourceResult TMemoryResources::Open(const std::string& type, const std::string& name, const std::string& library) {
    ResourceResult result;
    if (!library.empty() && libraries_.count(Upper(library)) == 0) {
        result.status = ResourceStatus::LibraryNotLoaded;
        return result;
    }
    const auto it = resources_.find({Upper(library), Upper(type), Upper(name)});
    if (it == resources_.end()) return result;
    result.status = ResourceStatus::Ok;
    result.stream = std::make_unique<TReadOnlyMemoryStream>(it->second.data(), static_cast<std::int32_t>(it->second.size()));
    return result;
}

}  // namespace runtime
