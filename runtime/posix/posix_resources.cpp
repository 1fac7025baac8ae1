#include "runtime/resources.h"

namespace runtime {

namespace {

// A POSIX program has no module resources.
class NoResources : public IResourceSource {
public:
    ResourceResult Open(const char*, const std::string&, const std::string& library) override {
        ResourceResult result;
        result.status = library.empty() ? ResourceStatus::NotFound : ResourceStatus::LibraryNotLoaded;
        return result;
    }
};

}  // namespace

IResourceSource& PlatformResources() {
    static NoResources resources;
    return resources;
}

}  // namespace runtime
