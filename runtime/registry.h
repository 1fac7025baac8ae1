// The seam between the program and the registry. Read only below HKEY_CURRENT_USER
// (IRegistry): the gradient reads the colour scheme through it, the shortcut routines the
// user's shell folders. Written below a root of the caller's choice (IWritableRegistry):
// the setup's Apps & features entry, machine-wide or for the user. runtime/win32
// implements both on the system's registry, runtime/memory holds one in memory for tests.
#pragma once

#include <cstdint>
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

// The roots a writing wrapper works below.
enum class TRegistryRoot {
    // HKEY_LOCAL_MACHINE in its 32-bit view (KEY_WOW64_32KEY): what every user sees; a
    // 32-bit program sees no other, and on 64-bit Windows it lies below Wow6432Node.
    MachineWide,
    // HKEY_CURRENT_USER: the running account's own.
    CurrentUser,
};

// A wrapper that also makes keys and writes values, one open key at a time, as IRegistry
// reads them. OpenKey opens a key for reading only; CreateKey opens one for writing too.
// Failures of the system raise ERegistryException with the full name of the key or value
// and the reason.
class IWritableRegistry : public IRegistry {
public:
    // Opens the key below the root, made first where it is missing (with the keys above
    // it), for reading and writing. Closes a key opened before.
    virtual void CreateKey(const std::string& key) = 0;
    // A string (REG_SZ) or number (REG_DWORD) value of that name in the open key, written
    // over a value of that name of any type.
    virtual void WriteString(const std::string& name, const std::string& text) = 0;
    virtual void WriteDword(const std::string& name, std::uint32_t value) = 0;
    // The REG_DWORD value of that name in the open key. False for a missing value or no
    // open key; a value of another type raises ERegistryException (InvalidDataType).
    virtual bool ReadDword(const std::string& name, std::uint32_t& value) = 0;
    // Removes the key below the root with its values (the system refuses a key that has
    // keys below it). Closes the open key first. False when the key is not there.
    virtual bool DeleteKey(const std::string& key) = 0;
};

// Makes a new writing wrapper on that root: a plain function and the object it makes the
// wrappers over (a test's memory registry; none for the system's registry).
class WritableRegistryFactory {
public:
    using TMake = std::unique_ptr<IWritableRegistry> (*)(void* source, TRegistryRoot root);

    explicit WritableRegistryFactory(TMake make, void* source = nullptr) : make_(make), source_(source) {}

    std::unique_ptr<IWritableRegistry> operator()(TRegistryRoot root) const { return make_(source_, root); }

private:
    TMake make_;
    void* source_;
};

// Writing wrappers on the system's registry (Windows only).
WritableRegistryFactory SystemRegistry();

// A registry operation failed. The wrapper's own failures are a value of the wrong type
// and what the system refuses (with its error number, Windows numbering); the
// shell-folder lookup reports a missing key or item with the same class.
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
    // `key` is the key's full name, its root first (HKEY_LOCAL_MACHINE\...); `value` that
    // of a value, the key's full name, a backslash and the value's name.
    static ERegistryException CannotCreateKey(const std::string& key, std::uint32_t error) {
        return ERegistryException("Cannot create the registry key \"", key, error);
    }
    static ERegistryException CannotWriteValue(const std::string& value, std::uint32_t error) {
        return ERegistryException("Cannot write the registry value \"", value, error);
    }
    static ERegistryException CannotDeleteKey(const std::string& key, std::uint32_t error) {
        return ERegistryException("Cannot delete the registry key \"", key, error);
    }

private:
    ERegistryException(const char* before, const std::string& value, const char* after)
        : Exception(before, value, after) {}
    // BEFORE NAME": REASON, the reason that the system's error number gives
    // (runtime/exception.cpp).
    ERegistryException(const char* before, const std::string& name, std::uint32_t error);
};

}  // namespace runtime
