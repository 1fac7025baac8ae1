// Test names and printed rows made of a table row's words, for parameterised tests:
// GoogleTest takes only letters, digits and '_' in a name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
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

// Prints a row that carries a `what` as those words in GoogleTest's messages, not as its
// bytes. A test file brings it to its rows with `using test_support::PrintTo;` in their
// namespace (GoogleTest finds it there by the row's type).
template <class Row>
    requires requires(const Row& row, std::ostream& os) { os << row.what; }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

}  // namespace test_support
