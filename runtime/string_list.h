// An ordered list of strings, each with an optional attached object.
// The list shares its objects with whoever else holds them: clearing the list
// drops its references, and a caller that keeps a reference keeps the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

// Root of the objects that a string list can carry, one attached to each line. A class
// that callers look up with ObjectAs names its own identity (ClassId, the address of a
// variable of its own) and answers InheritsFrom for it, in place of dynamic_cast: the
// setup is built without run-time type information, which with dynamic_cast here would
// take it past its size limit (docs/performance.md, "The setup's size").
class TListObject {
public:
    virtual ~TListObject() = default;
    static const void* ClassId() {
        static const char id = 0;
        return &id;
    }
    // Whether the object is of the class with that identity or of one derived from it.
    virtual bool InheritsFrom(const void* classId) const { return classId == ClassId(); }
};

class TStringList {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    const std::string& Strings(std::int32_t index) const { return items_.at(static_cast<std::size_t>(index)).text; }
    const std::string& operator[](std::int32_t index) const { return Strings(index); }
    const std::shared_ptr<TListObject>& Objects(std::int32_t index) const {
        return items_.at(static_cast<std::size_t>(index)).object;
    }
    // The attached object as its own class, or null when there is none of that class.
    template <class T>
    T* ObjectAs(std::int32_t index) const {
        TListObject* object = Objects(index).get();
        return object != nullptr && object->InheritsFrom(T::ClassId()) ? static_cast<T*>(object) : nullptr;
    }

    std::int32_t Add(std::string text) { return AddObject(std::move(text), nullptr); }
    std::int32_t AddObject(std::string text, std::shared_ptr<TListObject> object) {
        items_.push_back({std::move(text), std::move(object)});
        return Count() - 1;
    }
    void Clear() { items_.clear(); }
    // Replaces the contents with a copy of another list's strings (no objects).
    void AssignStrings(const TStringList& other) {
        items_.clear();
        for (const auto& item : other.items_) items_.push_back({item.text, nullptr});
    }

private:
    struct Item {
        std::string text;
        std::shared_ptr<TListObject> object;
    };
    std::vector<Item> items_;
};

}  // namespace runtime
