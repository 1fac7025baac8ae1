// The toolkit's events: a method of an object, called with the control that raised the
// event as its sender. An event holds the object and a call of the method chosen when it
// is bound; it is empty until one is assigned, copies freely and allocates nothing.
//
//     btnContinue.OnClick = toolkit::Bind<&TfrmMain::btnContinueClick>(this);
#pragma once

namespace toolkit {

template <class... Args>
class TEvent {
public:
    TEvent() = default;

    // The event that calls (object->*Method)(args...).
    template <auto Method, class T>
    static TEvent Of(T* object) {
        return TEvent(object, [](void* target, Args... args) { (static_cast<T*>(target)->*Method)(args...); });
    }

    explicit operator bool() const { return call_ != nullptr; }
    void operator()(Args... args) const { call_(object_, args...); }

private:
    using Call = void (*)(void* target, Args... args);
    TEvent(void* object, Call call) : object_(object), call_(call) {}

    void* object_ = nullptr;
    Call call_ = nullptr;
};

// The event type that fits a method: a TEvent of the method's parameters.
template <class Method>
struct TEventOf;
template <class C, class... Args>
struct TEventOf<void (C::*)(Args...)> {
    using Type = TEvent<Args...>;
};

// The event for a method of an object, its type taken from the method's parameters.
template <auto Method, class T>
typename TEventOf<decltype(Method)>::Type Bind(T* object) {
    return TEventOf<decltype(Method)>::Type::template Of<Method>(object);
}

}  // namespace toolkit
