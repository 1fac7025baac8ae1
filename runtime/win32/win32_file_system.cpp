// The Windows file system through the ANSI ("A") functions of the kernel.
#include <windows.h>

#include <climits>

#include "runtime/file_system.h"
#include "runtime/win32/handle.h"

namespace runtime {

// LastError passes the system's numbers on as they are: the names of file_system.h must be
// the system's own.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              kErrorTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES && kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorSharingViolation == ERROR_SHARING_VIOLATION && kErrorHandleDiskFull == ERROR_HANDLE_DISK_FULL &&
              kErrorFileExists == ERROR_FILE_EXISTS &&
              kErrorDiskFull == ERROR_DISK_FULL && kErrorAlreadyExists == ERROR_ALREADY_EXISTS);

namespace {

class Win32FileStream : public TFileStream {
public:
    explicit Win32FileStream(win32::FileHandle h) : h_(std::move(h)) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        if (count <= 0) return 0;
        DWORD n = 0;
        if (!::ReadFile(h_.Get(), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count <= 0) return 0;
        DWORD n = 0;
        if (!::WriteFile(h_.Get(), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Seek(std::int32_t offset, SeekOrigin origin) override {
        const DWORD method = origin == SeekOrigin::Beginning ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER here;
        if (!::SetFilePointerEx(h_.Get(), distance, &here, method)) {
            distance.QuadPart = 0;
            ::SetFilePointerEx(h_.Get(), distance, &here, FILE_CURRENT);
        }
        return here.QuadPart > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(here.QuadPart);
    }
    std::int32_t Size() override {
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(h_.Get(), &size)) return 0;
        return size.QuadPart > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size.QuadPart);
    }
    bool SetDosDateTime(std::uint32_t dosDateTime) override {
        FILETIME local;
        FILETIME utc;
        if (!::DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local))
            return false;
        if (!::LocalFileTimeToFileTime(&local, &utc)) return false;
        return ::SetFileTime(h_.Get(), nullptr, nullptr, &utc) != 0;
    }

private:
    win32::FileHandle h_;
};

// A folder held open without sharing the right to delete it: while it is held, no one can
// rename it or put anything else at its name, so the names resolved through its path
// stay in it. (A folder below it held open keeps it from being renamed too.)
class Win32Folder : public TFolder {
public:
    Win32Folder(std::string path, win32::FileHandle handle) : TFolder(std::move(path)), handle_(std::move(handle)) {}

private:
    win32::FileHandle handle_;
};

class Win32FileSystem : public IFileSystem {
public:
    bool FileExists(const std::string& path) override {
        const DWORD a = ::GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    bool DirectoryExists(const std::string& path) override {
        const DWORD a = ::GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    std::int64_t DiskFree(int drive) override {
        char root[4] = {'A', ':', '\\', 0};
        const char* rootArg = nullptr;
        if (drive > 0) {
            if (drive > 26) return -1;
            root[0] = static_cast<char>('A' + drive - 1);
            rootArg = root;
        }
        ULARGE_INTEGER available;
        if (!::GetDiskFreeSpaceExA(rootArg, &available, nullptr, nullptr)) return -1;
        return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                         : static_cast<std::int64_t>(available.QuadPart);
    }
    bool MakeDir(const std::string& path) override { return Result(::CreateDirectoryA(path.c_str(), nullptr)); }
    bool RemoveDir(const std::string& path) override { return Result(::RemoveDirectoryA(path.c_str())); }
    std::unique_ptr<TFileStream> CreateFileStream(const std::string& path) override {
        return Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    }
    std::unique_ptr<TFileStream> CreateNewFileStream(const std::string& path) override {
        // CREATE_NEW fails on any name that exists; a reparse point there is not followed.
        return Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    }
    std::unique_ptr<TFileStream> OpenFileStream(const std::string& path, FileAccess access, FileShare share) override {
        const DWORD desired = access == FileAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        const DWORD shareMode = share == FileShare::ReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                : share == FileShare::Read    ? FILE_SHARE_READ
                                                              : 0;
        return Open(path, desired, shareMode, OPEN_EXISTING);
    }
    bool IsLink(const std::string& path) override {
        // The attributes of a reparse point are its own, not those of what it leads to.
        const DWORD a = ::GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    std::int64_t ReadAttributes(const std::string& path) override {
        const DWORD a = ::GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) {
            lastError_ = ::GetLastError();
            return -1;
        }
        return a;
    }
    bool ChangeAttributes(const std::string& path, std::uint32_t attributes) override {
        return Result(::SetFileAttributesA(path.c_str(), attributes));
    }
    bool EraseFile(const std::string& path) override { return Result(::DeleteFileA(path.c_str())); }
    bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) override {
        return Result(::CopyFileA(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE));
    }
    bool MoveFileTo(const std::string& source, const std::string& target) override {
        return Result(::MoveFileA(source.c_str(), target.c_str()));
    }
    std::unique_ptr<TFolder> OpenFolder(const TFolder* parent, const std::string& name, bool make) override {
        const std::string path = parent ? parent->Path() + name : name;
        if (parent && make && !DirectoryExists(path) && !IsLink(path) && !MakeDir(path) &&
            lastError_ != ERROR_ALREADY_EXISTS)
            return nullptr;
        // A reparse point below the first folder is opened itself, not followed, and refused.
        const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (parent ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
        win32::FileHandle h = win32::TakeFile(::CreateFileA(path.empty() ? "." : path.c_str(), FILE_READ_ATTRIBUTES,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                            OPEN_EXISTING, flags, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!h || !::GetFileInformationByHandle(h.Get(), &info)) {
            lastError_ = ::GetLastError();
            return nullptr;
        }
        // Held, the name can no longer be swapped: what it is now, it stays. (Wine shows a
        // host's link as a reparse point by its name only.)
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (parent && ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || IsLink(path)))) {
            lastError_ = ERROR_ALREADY_EXISTS;
            return nullptr;
        }
        std::string held = path;
        if (!held.empty() && held.back() != '\\') held.push_back('\\');
        return std::make_unique<Win32Folder>(std::move(held), std::move(h));
    }
    bool ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) override {
        return Result(::MoveFileExA((folder.Path() + from).c_str(), (folder.Path() + to).c_str(),
                                    MOVEFILE_REPLACE_EXISTING));
    }
    std::uint32_t LastError() const override { return lastError_; }

private:
    bool Result(BOOL ok) {
        if (!ok) lastError_ = ::GetLastError();
        return ok != 0;
    }
    // A stream on the file, or null with the error kept.
    std::unique_ptr<TFileStream> Open(const std::string& path, DWORD desired, DWORD shareMode, DWORD disposition,
                                      DWORD flags = 0) {
        win32::FileHandle h = win32::TakeFile(::CreateFileA(path.c_str(), desired, shareMode, nullptr, disposition,
                                                            FILE_ATTRIBUTE_NORMAL | flags, nullptr));
        if (!h) {
            lastError_ = ::GetLastError();
            return nullptr;
        }
        return std::make_unique<Win32FileStream>(std::move(h));
    }
    std::uint32_t lastError_ = 0;
};

}  // namespace

IFileSystem& PlatformFileSystem() {
    static Win32FileSystem fs;
    return fs;
}

std::unique_ptr<IFileSystem> NewPlatformFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace runtime
