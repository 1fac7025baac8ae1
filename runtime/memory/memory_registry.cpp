/*
 * Keeps registry keys in two maps, one for each root, and lets wrappers work on them while their
 * calls are logged. A wrapper holds references into the registry that made it, so a write through
 * one writer is seen at once by the others of that root. OpenKey or CreateKey selects the key on
 * which the later reads act, and writes go through only after CreateKey. The registry's own
 * setters and removers change the maps directly, with no log entry and no regard to refusals.
 */
#include "runtime/memory/memory_registry.h"

#include <memory>

namespace runtime {

namespace {

// In the order of the numbers that Index gives, which also select the entries of keys_ and
// refused_.
const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Takes off one backslash at most: "\A\B" becomes "A\B", and an empty key stays empty.
std::string WithoutLeadingBackslash(const std::string& key) {
    return !key.empty() && key.front() == '\\' ? key.substr(1) : key;
}

}  // namespace

// A reader (no root name: its log keeps the keys as given) or a writer of one root.
class TMemoryRegistry::TWrapper final : public IWritableRegistry {
public:
    // The prefix is built from rootName_, so rootName_ must stay declared before prefix_.
    TWrapper(TMemoryRegistry& registry, int root, bool writer)
        : registry_(registry), keys_(registry.keys_[root]), refused_(registry.refused_[root]),
          rootName_(kRootNames[root]), prefix_(writer ? rootName_ + "\\" : std::string()) {
        ++registry_.alive_;
    }
    ~TWrapper() override { --registry_.alive_; }

    bool OpenKey(const std::string& key) override {
        registry_.log_->push_back("open key " + prefix_ + key);
        const auto it = keys_.find(WithoutLeadingBackslash(key));
        key_ = it == keys_.end() ? nullptr : &it->second;
        // Leaves writable_ different from an opened key_, which is how Write tells this key from a
        // created one.
        writable_ = nullptr;
        return key_ != nullptr;
    }

    std::string ReadString(const std::string& name) override {
        const TValue* value = Read(name);
        // No open key, a missing value and a stored empty text all give the same empty result.
        if (value == nullptr) return {};
        if (!value->isString) throw ERegistryException::InvalidDataType(name);
        return value->text;
    }

    void CloseKey() override {
        registry_.log_->push_back("close key");
        key_ = writable_ = nullptr;
    }

    void CreateKey(const std::string& key) override {
        const std::string path = WithoutLeadingBackslash(key);
        registry_.log_->push_back("create key " + prefix_ + path);
        // Done before the refusal is looked at, so a refused creation also leaves the earlier key
        // closed.
        key_ = writable_ = nullptr;
        if (refused_ != 0) throw ERegistryException::CannotCreateKey(rootName_ + "\\" + path, refused_);
        // An existing key is opened with its values kept. Only this exact path is added: creating
        // "A\B" makes no entry for "A".
        key_ = writable_ = &keys_[path];
        name_ = path;
    }

    void WriteString(const std::string& name, const std::string& text) override { Write(name) = {text, 0, true}; }
    void WriteDword(const std::string& name, std::uint32_t value) override { Write(name) = {{}, value, false}; }

    // Leaves number untouched when there is no value to read.
    bool ReadDword(const std::string& name, std::uint32_t& number) override {
        const TValue* value = Read(name);
        if (value == nullptr) return false;
        if (value->isString) throw ERegistryException::InvalidDataType(name);
        number = value->number;
        return true;
    }

    bool DeleteKey(const std::string& key) override {
        const std::string path = WithoutLeadingBackslash(key);
        registry_.log_->push_back("delete key " + prefix_ + path);
        key_ = writable_ = nullptr;
        const auto it = keys_.find(path);
        // A missing key gives false even while the root refuses changes, as this comes before the
        // refusal test.
        if (it == keys_.end()) return false;
        // The system keeps a key that has keys below it (access denied).
        const std::string below = path + "\\";
        // The first key not below "A\" in sort order is a child of "A" if it has any. With "A",
        // "AB" and "A\B" stored, the search passes "AB" and stops at "A\B", whose first two
        // characters match.
        const auto child = keys_.lower_bound(below);
        const bool parent = child != keys_.end() && child->first.compare(0, below.size(), below) == 0;
        if (refused_ != 0 || parent)
            throw ERegistryException::CannotDeleteKey(rootName_ + "\\" + path, parent ? 5 : refused_);
        keys_.erase(it);
        return true;
    }

private:
    const TValue* Read(const std::string& name) {
        registry_.log_->push_back("read " + name);
        registry_.reads_.push_back(name);
        if (key_ == nullptr) return nullptr;
        const auto it = key_->find(name);
        return it == key_->end() ? nullptr : &it->second;
    }

    // The value to write, once the write is allowed. As on the system, a key opened
    // without CreateKey (or none) takes no values.
    TValue& Write(const std::string& name) {
        registry_.log_->push_back("write " + name);
        // After CloseKey or a failed OpenKey both pointers are null and so equal, hence the
        // separate null test.
        if (refused_ != 0 || writable_ != key_ || key_ == nullptr)
            throw ERegistryException::CannotWriteValue(rootName_ + "\\" + name_ + "\\" + name,
                                                       refused_ != 0 ? refused_ : 5);
        return (*key_)[name];
    }

    TMemoryRegistry& registry_;
    TKeys& keys_;
    // A reference, so a later Refuse also affects wrappers already made.
    const std::uint32_t& refused_;
    std::string rootName_;
    std::string prefix_;
    // Points into keys_; std::map leaves its entries in place when others are added.
    std::map<std::string, TValue>* key_ = nullptr;
    std::map<std::string, TValue>* writable_ = nullptr;
    std::string name_;
};

void TMemoryRegistry::SetString(const std::string& key, const std::string& name, const std::string& text) {
    SetString(TRegistryRoot::CurrentUser, key, name, text);
}

void TMemoryRegistry::SetNumber(const std::string& key, const std::string& name) {
    SetDword(TRegistryRoot::CurrentUser, key, name, 0);
}

void TMemoryRegistry::RemoveValue(const std::string& key, const std::string& name) {
    const auto it = keys_[0].find(key);
    // Looks the key up with find, as indexing would create a missing one.
    if (it != keys_[0].end()) it->second.erase(name);
}

// Unlike DeleteKey, removes the key even when it has keys below it, and those stay.
void TMemoryRegistry::RemoveKey(const std::string& key) { keys_[0].erase(key); }

void TMemoryRegistry::SetString(TRegistryRoot root, const std::string& key, const std::string& name,
                                const std::string& text) {
    keys_[Index(root)][key][name] = {text, 0, true};
}

void TMemoryRegistry::SetDword(TRegistryRoot root, const std::string& key, const std::string& name,
                               std::uint32_t value) {
    keys_[Index(root)][key][name] = {{}, value, false};
}

bool TMemoryRegistry::HasKey(TRegistryRoot root, const std::string& key) const {
    return keys_[Index(root)].count(key) != 0;
}

std::vector<std::string> TMemoryRegistry::Values(TRegistryRoot root, const std::string& key) const {
    std::vector<std::string> values;
    const auto it = keys_[Index(root)].find(key);
    // A missing key and one without values both give an empty list; HasKey tells them apart.
    if (it == keys_[Index(root)].end()) return values;
    for (const auto& [name, value] : it->second)
        values.push_back(name + " = " + (value.isString ? value.text : "dword " + std::to_string(value.number)));
    return values;
}

RegistryFactory TMemoryRegistry::Factory() {
    return [this] { return std::unique_ptr<IRegistry>(std::make_unique<TWrapper>(*this, 0, false)); };
}

WritableRegistryFactory TMemoryRegistry::WritableFactory() {
    // The lambda captures nothing and gets the registry back through the untyped pointer, so the
    // pointer passed beside it must be a TMemoryRegistry.
    return WritableRegistryFactory(
        [](void* self, TRegistryRoot root) -> std::unique_ptr<IWritableRegistry> {
            return std::make_unique<TWrapper>(*static_cast<TMemoryRegistry*>(self), Index(root), true);
        },
        this);
}

}  // namespace runtime
