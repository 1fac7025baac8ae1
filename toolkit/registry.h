// The registry wrapper: a root key (HKEY_CURRENT_USER unless set), one open key, string
// values read from it. Opening never creates a key.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gradient/registry.h"
#include "toolkit/handles.h"

namespace toolkit {

class TRegistry : public gradient::IRegistry {
public:
    TRegistry() = default;
    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);
    // A leading backslash makes the path start at the root; so does any other path,
    // since one key is open at a time.
    bool OpenKey(const std::string& key) override;
    std::string ReadString(const std::string& name) override;
    void CloseKey() override { key_.Reset(); }

private:
    HKEY root_ = HKEY_CURRENT_USER;
    RegKey key_;
};

// Makes wrappers rooted at HKEY_CURRENT_USER: what the gradient reads its scheme with.
gradient::RegistryFactory UserRegistry();

}  // namespace toolkit
