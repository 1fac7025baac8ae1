// The registry seam on the system's registry: one open key at a time below
// HKEY_CURRENT_USER, string values read from it. Opening never creates a key.
#include <windows.h>

#include "runtime/registry.h"
#include "runtime/win32/handle.h"

namespace runtime {

namespace {

class Win32Registry final : public IRegistry {
public:
    // A leading backslash makes the path start at the root; so does any other path,
    // since one key is open at a time.
    bool OpenKey(const std::string& key) override {
        CloseKey();
        const char* path = key.c_str();
        if (*path == '\\') ++path;
        HKEY opened = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
        key_.Reset(opened);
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

private:
    win32::RegKey key_;
};

}  // namespace

RegistryFactory UserRegistry() {
    return [] { return std::unique_ptr<IRegistry>(std::make_unique<Win32Registry>()); };
}

}  // namespace runtime
