#include "runtime/exception.h"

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
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {32, "File in use by another process"},
    {39, "Disk full"},
    {112, "Disk full"},
};

}  // namespace

std::string EInOutError::MessageFor(std::uint32_t code) {
    for (const TErrorText& known : kErrorTexts)
        if (known.code == code) return known.text;
    return "I/O error " + std::to_string(code);
}

}  // namespace runtime
