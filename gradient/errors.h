// Errors of the routines that the window background relies on: the numbers of the
// colour scheme and the registry wrapper. Each class owns its text.
#pragma once

#include <string>

#include "runtime/exception.h"

namespace gradient {

// A text that should hold a decimal integer holds something else.
class EConvertError : public runtime::Exception {
public:
    explicit EConvertError(const std::string& text) : Exception("'", text, "' is not a valid integer value") {}
};

// A registry operation failed. The wrapper's own failure is a value of the wrong
// type; the shell-folder lookup reports a missing key or item with the same class.
class ERegistryException : public runtime::Exception {
public:
    static ERegistryException InvalidDataType(const std::string& name) {
        return ERegistryException("Invalid data type for '", name, "'");
    }
    static ERegistryException KeyNotFound(const std::string& key) {
        return ERegistryException("Folder key \"", key, "\" not found");
    }
    static ERegistryException ItemNotFound(const std::string& name) {
        return ERegistryException("\"", name, "\" item not found in registry");
    }

private:
    ERegistryException(const char* before, const std::string& value, const char* after)
        : Exception(before, value, after) {}
};

}  // namespace gradient
