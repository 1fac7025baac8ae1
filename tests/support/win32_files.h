// Files on the real Win32 file system, for the tests that run under Wine: a fresh folder
// that goes with all it holds, and a file's bytes read and written whole.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runtime/win32/handle.h"

namespace test_support {

// A fresh folder under the user's temporary folder, removed with all it holds (read-only
// files too). Its path ends with a backslash.
class TempFolder {
public:
    TempFolder() {
        char base[MAX_PATH];
        const DWORD n = ::GetTempPathA(MAX_PATH, base);
        EXPECT_GT(n, 0u);
        static int counter = 0;
        path_ = std::string(base) + "kirv_test_" + std::to_string(::GetCurrentProcessId()) + "_" +
                std::to_string(++counter) + "\\";
        EXPECT_TRUE(::CreateDirectoryA(path_.c_str(), nullptr) != 0) << path_;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { Remove(path_); }

    const std::string& Path() const { return path_; }

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA found;
        const HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                const std::string full = folder + name;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    Remove(full + "\\");
                } else {
                    ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileA(full.c_str());
                }
            } while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(folder.c_str());
    }

    std::string path_;
};

// The file's bytes (while others may have it open to read or write); nullopt when it
// cannot be opened.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
    const runtime::win32::FileHandle h = runtime::win32::TakeFile(::CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!static_cast<bool>(h)) return std::nullopt;
    std::string out(static_cast<std::size_t>(::GetFileSize(h.Get(), nullptr)), '\0');
    DWORD n = 0;
    if (!out.empty()) ::ReadFile(h.Get(), out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
    out.resize(n);
    return out;
}

// Creates or replaces the file with these bytes; a file that cannot be created fails the test.
inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
    const runtime::win32::FileHandle h = runtime::win32::TakeFile(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(static_cast<bool>(h)) << path;
    DWORD n = 0;
    ::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

}  // namespace test_support
