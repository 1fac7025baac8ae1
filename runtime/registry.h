// The seam between the program and the user's registry (HKEY_CURRENT_USER), read only:
// the gradient reads the colour scheme through it, the shortcut routines the user's
// shell folders. runtime/win32 implements it on the system's registry, runtime/memory
// holds one in memory for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/exception.h"

namespace runtime {

class IRegistry {
public:
    IRegistry() = default;
    IRegistry(const IRegistry&) = delete;
    IRegistry& operator=(const IRegistry&) = delete;
    virtual ~IRegistry() = default;

    // Opens an existing key below the root (a leading backslash is allowed); a key
    // that is not there is not created. Closes a key opened before.
    virtual bool OpenKey(const std::string& key) = 0;
    // The string value of that name in the open key. A missing value, or no open key,
    // reads as an empty text; a value that is not a string raises ERegistryException.
    virtual std::string ReadString(const std::string& name) = 0;
    virtual void CloseKey() = 0;
};

// Makes a new wrapper whose root is HKEY_CURRENT_USER.
using RegistryFactory = std::function<std::unique_ptr<IRegistry>()>;

// Wrappers on the system's registry, rooted at HKEY_CURRENT_USER (Windows only).
RegistryFactory UserRegistry();

// A registry operation failed. The wrapper's own failure is a value of the wrong
// type; the shell-folder lookup reports a missing key or item with the same class.
class ERegistryException : public Exception {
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

}  // namespace runtime
