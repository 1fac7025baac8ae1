// Owners of Win32 handles: each frees its handle when it goes. The null handle is the
// value-initialised one; callers turn INVALID_HANDLE_VALUE into it when they take a handle.
#pragma once

#include <windows.h>

#include <utility>

namespace runtime::win32 {

// A handle with a free function: Traits::Handle and Traits::Free(h).
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : h_(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Handle{})) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.h_, Handle{}));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Handle Get() const { return h_; }
    explicit operator bool() const { return h_ != Handle{}; }
    void Reset(Handle h = Handle{}) {
        if (h_ != Handle{}) Traits::Free(h_);
        h_ = h;
    }
    Handle Release() { return std::exchange(h_, Handle{}); }

private:
    Handle h_{};
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static void Free(HANDLE h) { ::CloseHandle(h); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static void Free(HMODULE h) { ::FreeLibrary(h); }
};
struct RegKeyTraits {
    using Handle = HKEY;
    static void Free(HKEY h) { ::RegCloseKey(h); }
};

using FileHandle = UniqueHandle<KernelHandleTraits>;
using ModuleHandle = UniqueHandle<ModuleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;

// Takes the result of CreateFileA, whose failure value is INVALID_HANDLE_VALUE.
inline FileHandle TakeFile(HANDLE h) { return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

}  // namespace runtime::win32
