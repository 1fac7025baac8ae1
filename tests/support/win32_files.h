// Files on the real Win32 file system, for the tests that run under Wine: a fresh folder
// that goes with all it holds, a file's bytes read and written whole, and symbolic links
// planted as someone else would (under Wine, the host's).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runtime/win32/handle.h"

namespace test_support {

// Under Wine, the host's path of a Windows path (whose last part need not exist); empty
// elsewhere.
inline std::string HostPath(const std::string& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr) return {};
    std::wstring wide(path.size() + 1, L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size())) == 0) return {};
    char* unix = unixFileName(wide.c_str());
    if (unix == nullptr) return {};
    std::string out = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return out;
}

// Under Wine, runs a command of the host's shell (paths in it single-quoted, none holding
// a quote) and waits until it has run: the host's process gives Windows no handle to wait
// on, so the command leaves a file once it succeeded. False elsewhere, or when it failed.
inline bool RunOnHost(const std::string& command) {
    char base[MAX_PATH];
    if (::GetTempPathA(MAX_PATH, base) == 0) return false;
    static int counter = 0;
    const std::string done =
        std::string(base) + "kirv_host_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
    const std::string hostDone = HostPath(done);
    if (hostDone.empty()) return false;
    std::string line = "/bin/sh -c \"" + command + " && : >'" + hostDone + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hThread != nullptr) ::CloseHandle(process.hThread);
    if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
    for (int waited = 0; waited < 1000; ++waited) {
        if (::GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
            ::DeleteFileA(done.c_str());
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

// Plants a symbolic link at `link` (a Windows path) that leads to `target`, a path relative
// to the link's folder (backslashes between its parts): under Wine the host's own link
// (Wine's CreateSymbolicLink makes none), elsewhere a Windows one. False when none can be
// made; a test then skips.
inline bool MakeSymbolicLink(const std::string& link, std::string target, bool folder) {
    const std::string hostLink = HostPath(link);
    if (hostLink.empty()) {
        const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
        return ::CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) != 0;
    }
    for (char& c : target)
        if (c == '\\') c = '/';
    return RunOnHost("ln -s '" + target + "' '" + hostLink + "'");
}

// The name is a symbolic link itself (dangling or not): under Wine, as the host tells it
// (Wine shows a dangling link to Windows programs not at all).
inline bool IsSymbolicLink(const std::string& path) {
    const std::string host = HostPath(path);
    if (!host.empty()) return RunOnHost("test -L '" + host + "'");
    const DWORD a = ::GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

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
    ~TempFolder() {
        Remove(path_);
        // What Windows cannot remove there (the host's links, which Wine shows as folders or
        // not at all), the host removes.
        if (::GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
            const std::string host = HostPath(path_);
            if (!host.empty()) RunOnHost("rm -rf '" + host + "'");
        }
    }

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
                // A link to a folder is removed itself, never walked into.
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                    (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    ::RemoveDirectoryA(full.c_str());
                } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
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
