#include "runtime/exception.h"

#include "runtime/file_system.h"

namespace runtime {

Exception::Exception(const char* message) : message_(message) {}

Exception::Exception(const char* before, const std::string& value, const char* after)
    : message_(before) {
    message_ += value;
    message_ += after;
}

namespace {

// The texts of the platform errors that have one of their own.
struct TErrorText {
    std::uint32_t code;
    const char* text;
};
constexpr TErrorText kErrorTexts[] = {
    {kErrorFileNotFound, "File not found"},
    {kErrorPathNotFound, "Path not found"},
    {kErrorTooManyOpenFiles, "Too many open files"},
    {kErrorAccessDenied, "File access denied"},
    {kErrorSharingViolation, "File in use by another process"},
    {kErrorHandleDiskFull, "Disk full"},
    {kErrorDiskFull, "Disk full"},
    {kErrorAlreadyExists, "A file or folder of that name is in the way"},
    {kErrorCantResolveFilename, "Too many levels of symbolic links"},
};

// The number in decimal. Written out here rather than with std::to_string, whose
// two-digit table and formatting code would take setup.exe past its size limit (this is
// the only number the setup formats outside the toolkit; docs/performance.md, "The
// setup's size").
std::string Decimal(std::uint32_t n) {
    char digits[10];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::string(first, digits + sizeof digits);
}

}  // namespace

std::string EInOutError::MessageFor(std::uint32_t code) {
    for (const TErrorText& known : kErrorTexts)
        if (known.code == code) return known.text;
    return "I/O error " + Decimal(code);
}

}  // namespace runtime
