// The registry seam on the system's registry: one open key at a time below a root
// (HKEY_CURRENT_USER for the readers; the writers' root as they were made), string and
// number values read from it and written to it. Opening never creates a key; creating does.
#include <windows.h>

#include "runtime/registry.h"
#include "runtime/win32/handle.h"

namespace runtime {

namespace {

class Win32Registry final : public IWritableRegistry {
public:
    // `view` is added to every access the wrapper asks for: KEY_WOW64_32KEY for the
    // machine's 32-bit view, 0 for the user's keys (which have one view).
    Win32Registry(HKEY root, REGSAM view, const char* rootName) : root_(root), view_(view), rootName_(rootName) {}

    // A leading backslash makes the path start at the root; so does any other path,
    // since one key is open at a time.
    bool OpenKey(const std::string& key) override {
        CloseKey();
        HKEY opened = nullptr;
        if (::RegOpenKeyExA(root_, Path(key), 0, KEY_READ | view_, &opened) != ERROR_SUCCESS) return false;
        key_.Reset(opened);
        name_ = key;
        return true;
    }

    std::string ReadString(const std::string& name) override {
        if (!key_) return {};
        DWORD type = 0;
        DWORD size = 0;
        if (::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException::InvalidDataType(name);
        std::string value(size + 1, '\0');
        DWORD got = size;
        if (::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                               &got) != ERROR_SUCCESS)
            return {};
        value.resize(got);
        while (!value.empty() && value.back() == '\0') value.pop_back();
        return value;
    }

    void CloseKey() override { key_.Reset(); }

    void CreateKey(const std::string& key) override {
        CloseKey();
        HKEY made = nullptr;
        const LONG error = ::RegCreateKeyExA(root_, Path(key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_READ | KEY_WRITE | view_, nullptr, &made, nullptr);
        if (error != ERROR_SUCCESS) Refused(&ERegistryException::CannotCreateKey, key, error);
        key_.Reset(made);
        name_ = key;
    }

    void WriteString(const std::string& name, const std::string& text) override {
        // The value holds its ending NUL.
        Write(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    void WriteDword(const std::string& name, std::uint32_t value) override {
        const DWORD number = value;
        Write(name, REG_DWORD, &number, sizeof number);
    }

    bool ReadDword(const std::string& name, std::uint32_t& value) override {
        if (!key_) return false;
        DWORD type = 0;
        DWORD number = 0;
        DWORD size = sizeof number;
        const LONG error =
            ::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
        // Missing (or not to be read at all).
        if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) return false;
        // A value too large for the number (ERROR_MORE_DATA) is of another type too.
        if (error != ERROR_SUCCESS || type != REG_DWORD || size != sizeof number)
            throw ERegistryException::InvalidDataType(name);
        value = number;
        return true;
    }

    bool DeleteKey(const std::string& key) override {
        CloseKey();
        const LONG error = ::RegDeleteKeyExA(root_, Path(key), view_, 0);
        if (error == ERROR_FILE_NOT_FOUND) return false;
        if (error != ERROR_SUCCESS) Refused(&ERegistryException::CannotDeleteKey, key, error);
        return true;
    }

private:
    static const char* Path(const std::string& key) { return key.c_str() + (!key.empty() && key[0] == '\\'); }
    // Raises the error that the refusal makes of the full name of the key, or of its value
    // of that name.
    using TRefusal = ERegistryException (*)(const std::string& fullName, std::uint32_t error);
    [[noreturn]] void Refused(TRefusal refusal, const std::string& key, LONG error,
                              const std::string* value = nullptr) const {
        std::string fullName = rootName_;
        fullName += '\\';
        fullName += Path(key);
        if (value != nullptr) {
            fullName += '\\';
            fullName += *value;
        }
        throw refusal(fullName, static_cast<DWORD>(error));
    }

    void Write(const std::string& name, DWORD type, const void* data, DWORD size) {
        const LONG error = ::RegSetValueExA(key_.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        if (error != ERROR_SUCCESS) Refused(&ERegistryException::CannotWriteValue, name_, error, &name);
    }

    HKEY root_;
    REGSAM view_;
    const char* rootName_;
    win32::RegKey key_;
    std::string name_;  // the open key, as it was given
};

std::unique_ptr<IWritableRegistry> MakeSystemRegistry(void*, TRegistryRoot root) {
    if (root == TRegistryRoot::MachineWide)
        return std::make_unique<Win32Registry>(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKEY_LOCAL_MACHINE");
    return std::make_unique<Win32Registry>(HKEY_CURRENT_USER, 0, "HKEY_CURRENT_USER");
}

}  // namespace

RegistryFactory UserRegistry() {
    return [] { return std::unique_ptr<IRegistry>(MakeSystemRegistry(nullptr, TRegistryRoot::CurrentUser)); };
}

WritableRegistryFactory SystemRegistry() { return WritableRegistryFactory(&MakeSystemRegistry); }

}  // namespace runtime
