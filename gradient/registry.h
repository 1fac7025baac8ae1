// The seam between the program and the user's registry (HKEY_CURRENT_USER), read only.
// The Win32 wrapper (toolkit/registry.h) implements it; tests give a fake one.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace gradient {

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

}  // namespace gradient
