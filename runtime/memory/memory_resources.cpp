/*
 * Looks up resources by library, type and name, with all three folded to upper case both when
 * stored and when sought. Adding a resource to a named library also makes that library loadable.
 */
#include "runtime/memory/memory_resources.h"

#include "runtime/ascii.h"

namespace runtime {

void TMemoryResources::AddLibrary(const std::string& library) { libraries_.insert(UpperAscii(library)); }

void TMemoryResources::AddResource(const std::string& library, const std::string& type, const std::string& name,
                                   std::vector<std::uint8_t> bytes) {
    if (!library.empty()) AddLibrary(library);
    resources_[{UpperAscii(library), UpperAscii(type), UpperAscii(name)}] = std::move(bytes);
}

ResourceResult TMemoryResources::Open(const char* type, const std::string& name, const std::string& library) {
    ResourceResult result;
    if (!library.empty() && libraries_.count(UpperAscii(library)) == 0) {
        result.status = ResourceStatus::LibraryNotLoaded;
        return result;
    }
    const auto it = resources_.find({UpperAscii(library), UpperAscii(type), UpperAscii(name)});
    // The result still holds its default status here, NotFound.
    if (it == resources_.end()) return result;
    result.status = ResourceStatus::Ok;
    // Pointer and stream both refer to the stored bytes without copying them; adding other
    // resources does not move them, as map nodes stay put.
    result.data = reinterpret_cast<const char*>(it->second.data());
    result.size = static_cast<std::int32_t>(it->second.size());
    result.stream = std::make_unique<TReadOnlyMemoryStream>(it->second.data(), result.size);
    return result;
}

}  // namespace runtime
