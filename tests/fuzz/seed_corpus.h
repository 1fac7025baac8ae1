// The seed corpus of one fuzz target, compiled in from tests/fuzz/corpus/<target>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct TSeed {
    const char* name;
    const std::uint8_t* data;
    std::size_t size;
};

const std::vector<TSeed>& Seeds();
const char* TargetName();

}  // namespace fuzz
