/*
 * Puts together the message texts of the run-time's exceptions. The longer constructors build on
 * the shorter: the four-part one delegates to the three-part one, then adds its reason at the end.
 * MessageFor and RegistryReason turn a platform error number into words, or into a phrase with the
 * number in decimal when it has no wording here.
 */
#include "runtime/exception.h"

#include "runtime/ascii.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"

namespace runtime {

Exception::Exception(const char* message) : message_(message) {}

Exception::Exception(const char* before, const std::string& value, const char* after)
    : message_(before) {
    message_ += value;
    message_ += after;
}

Exception::Exception(const char* before, const std::string& value, const char* after, const std::string& reason)
    : Exception(before, value, after) {
    message_ += reason;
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

}  // namespace

std::string EInOutError::MessageFor(std::uint32_t code) {
    // The first entry with the code wins, and two codes may share a text: 39 and 112 both give
    // "Disk full". A code outside the table, such as 145, gives "I/O error 145".
    for (const TErrorText& known : kErrorTexts)
        if (known.code == code) return known.text;
    std::string text = "I/O error ";
    AppendDecimal(text, code);
    return text;
}

namespace {

// The reason of a program without an administrator's rights has words of its own.
std::string RegistryReason(std::uint32_t error) {
    if (error == kErrorAccessDenied) return "access denied";
    std::string reason = "system error ";
    AppendDecimal(reason, error);
    return reason;
}

}  // namespace

// The caller's first piece must open the quotation mark before the name, because the piece after
// the name closes it.
ERegistryException::ERegistryException(const char* before, const std::string& name, std::uint32_t error)
    : Exception(before, name, "\": ", RegistryReason(error)) {}

}  // namespace runtime
