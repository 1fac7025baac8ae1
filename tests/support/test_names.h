// Test names made of a table row's words, for parameterised tests: GoogleTest takes
// only letters, digits and '_' in a name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace test_support {

// The words with every character that is not an ASCII letter or digit turned into '_'.
inline std::string AsTestName(std::string words) {
    for (char& c : words)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return words;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over rows that carry a `what`.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return AsTestName(info.param.what);
    }
};

}  // namespace test_support
