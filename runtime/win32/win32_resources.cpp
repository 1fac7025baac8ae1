// Module resources of the running program, or of a library file that is loaded as
// data only (its code never runs), through the kernel's resource functions.
#include <windows.h>

#include "runtime/resources.h"
#include "runtime/win32/handle.h"

namespace runtime {

namespace {

// Reads a resource in place; keeps the library module that holds it loaded.
class ResourceStream : public TReadOnlyMemoryStream {
public:
    ResourceStream(const void* data, std::int32_t size, win32::ModuleHandle module)
        : TReadOnlyMemoryStream(data, size), module_(std::move(module)) {}

private:
    win32::ModuleHandle module_;
};

class Win32Resources : public IResourceSource {
public:
    ResourceResult Open(const char* type, const std::string& name, const std::string& library) override {
        ResourceResult result;
        win32::ModuleHandle loaded;
        HMODULE module = nullptr;
        if (!library.empty()) {
            loaded = win32::ModuleHandle(::LoadLibraryExA(
                library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
            if (loaded.Get() == nullptr) {
                result.status = ResourceStatus::LibraryNotLoaded;
                return result;
            }
            module = loaded.Get();
        }
        HRSRC info = ::FindResourceA(module, name.c_str(), type);
        if (info == nullptr) return result;
        HGLOBAL block = ::LoadResource(module, info);
        const void* data = block != nullptr ? ::LockResource(block) : nullptr;
        if (data == nullptr) return result;
        const DWORD size = ::SizeofResource(module, info);
        result.status = ResourceStatus::Ok;
        result.data = static_cast<const char*>(data);
        result.size = static_cast<std::int32_t>(size);
        result.stream = std::make_unique<ResourceStream>(data, result.size, std::move(loaded));
        return result;
    }
};

}  // namespace

IResourceSource& PlatformResources() {
    static Win32Resources resources;
    return resources;
}

}  // namespace runtime
