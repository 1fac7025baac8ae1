/*
 * Reads string values from one open registry key at a time. SetRootKey and OpenKey both close the
 * previous key first, so after a failed open ReadString returns an empty string.
 */
#include "toolkit/registry.h"

#include "gradient/errors.h"

namespace toolkit {

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    const char* path = key.c_str();
    if (*path == '\\') ++path;
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(root_, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    key_.Reset(opened);
    return true;
}

std::string TRegistry::ReadString(const std::string& name) {
    if (!key_) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    // A missing value gives an empty string, but a value of another type throws.
    if (type != REG_SZ && type != REG_EXPAND_SZ) throw gradient::ERegistryException::InvalidDataType(name);
    std::string value(size + 1, '\0');
    DWORD got = size;
    if (::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) !=
        ERROR_SUCCESS)
        return {};
    // Stored strings may or may not include their terminating null: four bytes holding "abc" and a
    // null come back as "abc".
    value.resize(got);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

gradient::RegistryFactory UserRegistry() {
    return [] { return std::unique_ptr<gradient::IRegistry>(std::make_unique<TRegistry>()); };
}

}  // namespace toolkit
