// Module resources held in memory, for tests.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/resources.h"

namespace runtime {

class TMemoryResources : public IResourceSource {
public:
    // Makes a library file name loadable (the program's own module, "", always is).
    void AddLibrary(const std::string& library);
    void AddResource(const std::string& library, const std::string& type, const std::string& name,
                     std::vector<std::uint8_t> bytes);
    ResourceResult Open(const char* type, const std::string& name, const std::string& library) override;

private:
    std::set<std::string> libraries_;
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::uint8_t>> resources_;
};

}  // namespace runtime
