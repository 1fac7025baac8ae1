// A registry for tests: values of "Control Panel\Colors" held in a map, every read
// recorded. Values given as kWrongType stand for a value that is not a string.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gradient/errors.h"
#include "gradient/registry.h"

namespace guitest {

inline const std::string kWrongType = "\x01<not a string>";

struct FakeRegistryData {
    bool keyExists = true;
    std::map<std::string, std::string> values;
    std::vector<std::string> reads;  // value names, in the order they were read
    int open = 0;                    // wrappers alive
};

class FakeRegistry : public gradient::IRegistry {
public:
    explicit FakeRegistry(FakeRegistryData& data) : data_(data) { ++data_.open; }
    ~FakeRegistry() override { --data_.open; }
    bool OpenKey(const std::string& key) override {
        isOpen_ = data_.keyExists && key == "Control Panel\\Colors";
        return isOpen_;
    }
    std::string ReadString(const std::string& name) override {
        data_.reads.push_back(name);
        if (!isOpen_) return {};
        const auto it = data_.values.find(name);
        if (it == data_.values.end()) return {};
        if (it->second == kWrongType) throw gradient::ERegistryException::InvalidDataType(name);
        return it->second;
    }
    void CloseKey() override { isOpen_ = false; }

private:
    FakeRegistryData& data_;
    bool isOpen_ = false;
};

inline gradient::RegistryFactory FakeRegistryFactory(FakeRegistryData& data) {
    return [&data] { return std::unique_ptr<gradient::IRegistry>(std::make_unique<FakeRegistry>(data)); };
}

}  // namespace guitest
