#include "runtime/exception.h"

namespace runtime {

Exception::Exception(const char* message) : message_(message) {}

Exception::Exception(const char* before, const std::string& value, const char* after)
    : message_(before) {
    message_ += value;
    message_ += after;
}

std::string EInOutError::MessageFor(std::uint32_t code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 32: return "File in use by another process";
    case 39:
    case 112: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace runtime
