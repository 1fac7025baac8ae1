// A registry held in memory, for tests: keys with their values below the two roots, and a
// record of what the wrappers made on it were asked. Keys are written without the leading
// backslash that OpenKey allows; keys and value names compare exactly. The readers
// (Factory) and the writers of the root CurrentUser share one set of keys; the writers
// of the root MachineWide have their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/registry.h"

namespace runtime {

class TMemoryRegistry {
public:
    // The calls are recorded in the registry's own log.
    TMemoryRegistry() : log_(&ownLog_) {}
    // The calls are recorded in a log of the caller's, among its other records.
    explicit TMemoryRegistry(std::vector<std::string>& log) : log_(&log) {}
    TMemoryRegistry(const TMemoryRegistry&) = delete;
    TMemoryRegistry& operator=(const TMemoryRegistry&) = delete;

    // A string value below HKEY_CURRENT_USER; its key is made when it is missing.
    void SetString(const std::string& key, const std::string& name, const std::string& text);
    // A value that is not a string (a number): reading it as one raises ERegistryException.
    void SetNumber(const std::string& key, const std::string& name);
    void RemoveValue(const std::string& key, const std::string& name);
    void RemoveKey(const std::string& key);
    // Values below either root; their keys are made when they are missing.
    void SetString(TRegistryRoot root, const std::string& key, const std::string& name, const std::string& text);
    void SetDword(TRegistryRoot root, const std::string& key, const std::string& name, std::uint32_t value);
    // From now on every creation, write and deletion below the root fails with that
    // system error number (5: access denied, as for a program without an administrator's
    // rights); 0 lets them succeed again.
    void Refuse(TRegistryRoot root, std::uint32_t error) { refused_[Index(root)] = error; }

    // Whether the key is there, and its values, each "NAME = TEXT" for a string and
    // "NAME = dword N" for a number, in the order of their names.
    bool HasKey(TRegistryRoot root, const std::string& key) const;
    std::vector<std::string> Values(TRegistryRoot root, const std::string& key) const;

    // Makes reading wrappers on this registry (rooted at HKEY_CURRENT_USER), each with its
    // own open key; the registry outlives them.
    RegistryFactory Factory();
    // Makes writing wrappers on this registry, likewise.
    WritableRegistryFactory WritableFactory();

    // Every call of the wrappers, in order: "open key K" (K as given), "read N", "close
    // key"; the writers' keys with their root's name (HKEY_LOCAL_MACHINE\K): "open key
    // ROOT\K", "create key ROOT\K", "write N", "delete key ROOT\K".
    const std::vector<std::string>& Log() const { return *log_; }
    // The value names read, in order (with or without an open key).
    std::vector<std::string>& Reads() { return reads_; }
    // The wrappers alive.
    int Alive() const { return alive_; }

private:
    struct TValue {
        std::string text;
        std::uint32_t number = 0;
        bool isString = true;
    };
    using TKeys = std::map<std::string, std::map<std::string, TValue>>;
    class TWrapper;

    static int Index(TRegistryRoot root) { return root == TRegistryRoot::MachineWide ? 1 : 0; }

    TKeys keys_[2];  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
    std::uint32_t refused_[2] = {};
    std::vector<std::string> ownLog_;
    std::vector<std::string>* log_;
    std::vector<std::string> reads_;
    int alive_ = 0;
};

}  // namespace runtime
