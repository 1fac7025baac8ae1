// A registry held in memory, for tests: keys with their values, and a record of what the
// wrappers made on it were asked. Keys are written without the leading backslash that
// OpenKey allows; keys and value names compare exactly.
#pragma once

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

    // A string value; its key is made when it is missing.
    void SetString(const std::string& key, const std::string& name, const std::string& text);
    // A value that is not a string (a number): reading it as one raises ERegistryException.
    void SetNumber(const std::string& key, const std::string& name);
    void RemoveValue(const std::string& key, const std::string& name);
    void RemoveKey(const std::string& key);

    // Makes wrappers on this registry, each with its own open key; the registry outlives them.
    RegistryFactory Factory();

    // Every call of the wrappers, in order: "open key K" (K as given), "read N", "close key".
    const std::vector<std::string>& Log() const { return *log_; }
    // The value names read, in order (with or without an open key).
    std::vector<std::string>& Reads() { return reads_; }
    // The wrappers alive.
    int Alive() const { return alive_; }

private:
    struct TValue {
        std::string text;
        bool isString = true;
    };
    class TWrapper;

    std::map<std::string, std::map<std::string, TValue>> keys_;
    std::vector<std::string> ownLog_;
    std::vector<std::string>* log_;
    std::vector<std::string> reads_;
    int alive_ = 0;
};

}  // namespace runtime
