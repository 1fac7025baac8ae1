// The resource seam: a read-only stream over a resource of a program or library module.
// The win32/ implementation reads real module resources; memory/ serves tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/stream.h"

namespace runtime {

enum class ResourceStatus { Ok, LibraryNotLoaded, NotFound };

struct ResourceResult {
    ResourceStatus status = ResourceStatus::NotFound;
    // On Ok: reads the resource's bytes in place and keeps their module loaded while it lives.
    std::unique_ptr<TStream> stream;
    // On Ok: the same bytes in place, there while the stream lives; those of the program's
    // own module as long as the program runs.
    const char* data = nullptr;
    std::int32_t size = 0;
};

class IResourceSource {
public:
    IResourceSource() = default;
    IResourceSource(const IResourceSource&) = delete;
    IResourceSource& operator=(const IResourceSource&) = delete;
    virtual ~IResourceSource() = default;

    // Finds the resource of that type and name (letter case ignored) in the library
    // module of that file name, or in the program's own module when it is empty.
    // A named library is only ever read, never run.
    virtual ResourceResult Open(const char* type, const std::string& name, const std::string& library) = 0;
};

// The resources of the running program's modules (on a platform without module
// resources every lookup answers NotFound).
IResourceSource& PlatformResources();

}  // namespace runtime
