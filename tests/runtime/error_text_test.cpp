// The texts of platform errors: the ones with a text of their own, and the number in
// decimal for the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "tests/support/test_names.h"

namespace {

// Checks the text that EInOutError builds from a bare error number: each row gives the number and
// the exact message, and no file operation has to fail for it.
struct ErrorTextRow {
    const char* what;
    std::uint32_t code;
    const char* text;
};

// The last row would read "I/O error -1" if the number were formatted as signed.
const ErrorTextRow kRows[] = {
    {"a known error has its own text", runtime::kErrorFileNotFound, "File not found"},
    {"both disk-full numbers read alike", runtime::kErrorHandleDiskFull, "Disk full"},
    {"a name in the way says so", runtime::kErrorAlreadyExists, "A file or folder of that name is in the way"},
    {"zero is a number like any other", 0, "I/O error 0"},
    {"one digit", 7, "I/O error 7"},
    {"several digits, zeros inside", 1005, "I/O error 1005"},
    {"the largest 32-bit number, unsigned", 4294967295u, "I/O error 4294967295"},
};

using test_support::PrintTo;

class ErrorText : public testing::TestWithParam<ErrorTextRow> {};

TEST_P(ErrorText, IsTheTextForItsNumber) {
    EXPECT_EQ(runtime::EInOutError(GetParam().code).Message(), GetParam().text) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorText, testing::ValuesIn(kRows), test_support::RowName());

}  // namespace
