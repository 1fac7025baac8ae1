// Events: a method of an object. An event holds the object and a call of the method
// chosen when it is bound; it is empty until one is assigned (or set to nullptr),
// copies freely and allocates nothing.
//
//     btnContinue.OnClick = runtime::Bind<&TfrmMain::btnContinueClick>(this);
//     codec.OnShowProgress = runtime::Bind<&TfrmCopy::Codec1ShowProgress>(this);
//
// Bind takes the event's type from the method's parameters; Of binds a method to an
// event whose arguments convert to them:
//
//     codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);
#pragma once

#include <cstddef>

namespace runtime {

template <class... Args>
class TEvent {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}  // the empty event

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

}  // namespace runtime
