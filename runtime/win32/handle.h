// Owners of Win32 handles: each closes its handle when it goes.
#pragma once

#include <windows.h>

#include <utility>

namespace runtime::win32 {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(FileHandle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Reset(); }

    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void Reset() {
        if (Valid()) ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

class ModuleHandle {
public:
    ModuleHandle() = default;
    explicit ModuleHandle(HMODULE m) : m_(m) {}
    ModuleHandle(ModuleHandle&& other) noexcept : m_(std::exchange(other.m_, nullptr)) {}
    ModuleHandle& operator=(ModuleHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_ = std::exchange(other.m_, nullptr);
        }
        return *this;
    }
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;
    ~ModuleHandle() { Reset(); }

    HMODULE Get() const { return m_; }
    void Reset() {
        if (m_ != nullptr) ::FreeLibrary(m_);
        m_ = nullptr;
    }

private:
    HMODULE m_ = nullptr;
};

}  // namespace runtime::win32
