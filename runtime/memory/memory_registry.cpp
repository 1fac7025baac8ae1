/*
 * Serves registry reads from nested maps and records what was asked. The factory hands out
 * wrappers that share one registry's keys, call log and list of names read, while the open key
 * belongs to the wrapper alone. A read needs a successful OpenKey first; otherwise it yields an
 * empty text.
 */
#include "runtime/memory/memory_registry.h"

#include <memory>

namespace runtime {

class TMemoryRegistry::TWrapper final : public IRegistry {
public:
    explicit TWrapper(TMemoryRegistry& registry) : registry_(registry) { ++registry_.alive_; }
    ~TWrapper() override { --registry_.alive_; }

    bool OpenKey(const std::string& key) override {
        registry_.log_->push_back("open key " + key);
        // One leading backslash is dropped for the lookup, so "\A\B" finds the key stored as
        // "A\B", while the log keeps the text as given.
        const std::string path = !key.empty() && key.front() == '\\' ? key.substr(1) : key;
        const auto it = registry_.keys_.find(path);
        // A failed open also drops the key opened before. The pointer stays good while other keys
        // come and go, since map nodes do not move.
        key_ = it == registry_.keys_.end() ? nullptr : &it->second;
        return key_ != nullptr;
    }

    std::string ReadString(const std::string& name) override {
        registry_.log_->push_back("read " + name);
        // Recorded before the checks, so reads that find nothing count too.
        registry_.reads_.push_back(name);
        if (key_ == nullptr) return {};
        const auto it = key_->find(name);
        if (it == key_->end()) return {};
        if (!it->second.isString) throw ERegistryException::InvalidDataType(name);
        return it->second.text;
    }

    void CloseKey() override {
        registry_.log_->push_back("close key");
        key_ = nullptr;
    }

private:
    TMemoryRegistry& registry_;
    const std::map<std::string, TValue>* key_ = nullptr;
};

void TMemoryRegistry::SetString(const std::string& key, const std::string& name, const std::string& text) {
    keys_[key][name] = {text, true};
}

void TMemoryRegistry::SetNumber(const std::string& key, const std::string& name) { keys_[key][name] = {{}, false}; }

void TMemoryRegistry::RemoveValue(const std::string& key, const std::string& name) {
    const auto it = keys_.find(key);
    if (it != keys_.end()) it->second.erase(name);
}

void TMemoryRegistry::RemoveKey(const std::string& key) { keys_.erase(key); }

RegistryFactory TMemoryRegistry::Factory() {
    return [this] { return std::unique_ptr<IRegistry>(std::make_unique<TWrapper>(*this)); };
}

}  // namespace runtime
