// The shell link routines on Windows: the shell link object through COM (IShellLinkA
// and IPersistFile), each reference held by an owner that releases it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "app/shell_links.h"

namespace app {

// A COM interface reference, released when its owner goes.
template <class T>
class TComRef {
public:
    TComRef() = default;
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;
    ~TComRef() { Reset(); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Where a call that hands out a reference puts it; drops the one held before.
    void** Put() {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    void Reset() {
        if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

// A file name for Load and Save: the ANSI name in UTF-16, in a buffer of MAX_PATH (260)
// characters, that is at most 259 and the terminating zero. A name that does not fit is
// not cut short: the result is then an empty name.
std::array<wchar_t, MAX_PATH> WideFileName(const std::string& name);

// The shell link objects of the system (OLE must be initialised on the thread).
class TWin32ShellLinkPlatform final : public IShellLinkPlatform {
public:
    std::int32_t CreateShellLink(std::unique_ptr<IShellLinkObject>& link) override;
    std::uint32_t LastError() override;
};

}  // namespace app
