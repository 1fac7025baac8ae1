// The Windows file system through the ANSI ("A") functions of the kernel, and names in a
// folder held open through the native calls (NtCreateFile and the file information
// calls, relative to the folder's handle), which the kernel's functions do not offer.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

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
// rename it or put anything else at its name. (A handle with no right to the folder's
// contents, such as one with FILE_READ_ATTRIBUTES alone, would deny nothing: the system
// checks the sharing only of handles with a right to the contents or to delete.) Names in
// it are resolved from its handle.
class Win32Folder : public TFolder {
public:
    Win32Folder(std::string path, win32::FileHandle handle)
        : TFolder(std::move(path), &kKind), handle_(std::move(handle)) {}
    HANDLE Handle() const { return handle_.Get(); }
    // The folder when it is one of these, else null (a folder known by its path alone).
    static const Win32Folder* Of(const TFolder& folder) {
        return folder.Kind() == &kKind ? static_cast<const Win32Folder*>(&folder) : nullptr;
    }

private:
    static constexpr char kKind = 'W';
    win32::FileHandle handle_;
};

// What a held folder's handle may do: pass through the folder (a right to its contents,
// which makes its sharing count) and tell its attributes.
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attribute bits that a file's attributes may be set to.
constexpr ULONG kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// The longest name of one part of a path, in UTF-16 units.
constexpr int kLongestName = 255;

// Converts a name in the ANSI code page, as the "A" functions do, into `wide` (room for
// kLongestName units); its size in bytes, 0 for a name that is empty or longer than that.
USHORT WideName(const std::string& name, WCHAR* wide) {
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX)) return 0;
    const int units = ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide, kLongestName);
    return static_cast<USHORT>(static_cast<unsigned>(units) * sizeof(WCHAR));
}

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
        win32::FileHandle h;
        if (!parent) {
            // The first folder, by its path, links on it followed.
            h = OpenByPath(name);
            if (!h) return nullptr;
        } else {
            // Below it, the name itself: a link or junction there is opened, not followed.
            const NTSTATUS status = OpenIn(h, *parent, name, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           make ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE);
            // Something that is not a folder has the name.
            if (status == STATUS_NOT_A_DIRECTORY) return RefusedFolder();
            if (!NT_SUCCESS(status)) return nullptr;
        }
        const std::int64_t attributes = AttributesOf(h.Get());
        if (attributes < 0) return nullptr;
        // Held, the name can no longer be swapped: what it is now, it stays.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (parent && ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || NamedLink(*parent, name))))
            return RefusedFolder();
        std::string held = parent ? parent->Path() + name : name;
        if (!held.empty() && held.back() != '\\') held.push_back('\\');
        return std::make_unique<Win32Folder>(std::move(held), std::move(h));
    }
    std::unique_ptr<TFileStream> CreateNewFileIn(const TFolder& folder, const std::string& name) override {
        // FILE_CREATE fails on any name that exists, a link too (dangling or not), which it
        // does not follow.
        win32::FileHandle h;
        const NTSTATUS status =
            OpenIn(h, folder, name, GENERIC_READ | GENERIC_WRITE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
        // As CreateFile with CREATE_NEW tells it.
        if (status == STATUS_OBJECT_NAME_COLLISION) lastError_ = ERROR_FILE_EXISTS;
        if (!NT_SUCCESS(status)) return nullptr;
        return std::make_unique<Win32FileStream>(std::move(h));
    }
    bool IsLinkIn(const TFolder& folder, const std::string& name) override {
        win32::FileHandle h;
        const std::int64_t attributes = AttributesIn(h, folder, name, 0);
        return (attributes >= 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) || NamedLink(folder, name);
    }
    std::int64_t ReadAttributesIn(const TFolder& folder, const std::string& name) override {
        win32::FileHandle h;
        return AttributesIn(h, folder, name, 0);
    }
    bool ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes) override {
        win32::FileHandle h;
        const std::int64_t before = AttributesIn(h, folder, name, FILE_WRITE_ATTRIBUTES);
        if (before < 0) return false;
        // A link keeps its own: they would be taken for those of what it leads to.
        if ((before & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || NamedLink(folder, name)) {
            lastError_ = ERROR_ACCESS_DENIED;
            return false;
        }
        // Times of zero stay as they are, and so would attributes of zero: none is
        // FILE_ATTRIBUTE_NORMAL.
        FILE_BASIC_INFORMATION changed{};
        changed.FileAttributes = (attributes & kSettableAttributes) != 0 ? attributes & kSettableAttributes
                                                                         : FILE_ATTRIBUTE_NORMAL;
        return Set(h.Get(), &changed, sizeof changed, FileBasicInformation);
    }
    bool EraseFileIn(const TFolder& folder, const std::string& name) override {
        win32::FileHandle h;
        if (!NT_SUCCESS(OpenIn(h, folder, name, DELETE, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE))) return false;
        // Gone as the handle closes; a read-only file refuses (STATUS_CANNOT_DELETE).
        FILE_DISPOSITION_INFORMATION disposition{TRUE};
        return Set(h.Get(), &disposition, sizeof disposition, FileDispositionInformation);
    }
    bool ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) override {
        win32::FileHandle h;
        if (!NT_SUCCESS(OpenIn(h, folder, from, DELETE, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE))) return false;
        // The new name, relative to the same folder, follows the structure.
        alignas(FILE_RENAME_INFORMATION) unsigned char buffer[sizeof(FILE_RENAME_INFORMATION) +
                                                              kLongestName * sizeof(WCHAR)];
        auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer);
        info->ReplaceIfExists = TRUE;
        win32::FileHandle byPath;
        info->RootDirectory = HandleOf(folder, byPath);
        info->FileNameLength = WideName(to, info->FileName);
        if (!info->RootDirectory) return false;
        if (info->FileNameLength == 0) return Fail(STATUS_OBJECT_NAME_INVALID);
        return Set(h.Get(), info, sizeof buffer, FileRenameInformation);
    }
    std::uint32_t LastError() const override { return lastError_; }

private:
    bool Result(BOOL ok) {
        if (!ok) lastError_ = ::GetLastError();
        return ok != 0;
    }
    // Keeps the status's error number (in the system's numbering, as GetLastError tells); false.
    bool Fail(NTSTATUS status) {
        lastError_ = ::RtlNtStatusToDosError(status);
        return false;
    }
    std::unique_ptr<TFolder> RefusedFolder() {
        lastError_ = ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    // A folder opened by its path (empty: the current folder) as a held folder's handle
    // is; null with the error kept.
    win32::FileHandle OpenByPath(const std::string& path) {
        win32::FileHandle h = win32::TakeFile(::CreateFileA(path.empty() ? "." : path.c_str(), kFolderAccess,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!h) lastError_ = ::GetLastError();
        return h;
    }
    // The handle that names in the folder are resolved from: the folder's own when it is
    // held, else `byPath`, the folder opened by its path now. Null, with the error kept,
    // when it cannot be opened.
    HANDLE HandleOf(const TFolder& folder, win32::FileHandle& byPath) {
        if (const Win32Folder* held = Win32Folder::Of(folder)) return held->Handle();
        byPath = OpenByPath(folder.Path());
        return byPath.Get();
    }
    // Opens `name` in the folder, never through a link or junction of that name (FILE_OPEN_
    // REPARSE_POINT), for synchronous reads and writes. The status; on failure the error is
    // kept.
    NTSTATUS OpenIn(win32::FileHandle& opened, const TFolder& folder, const std::string& name, ACCESS_MASK access,
                    ULONG share, ULONG disposition, ULONG options) {
        win32::FileHandle byPath;
        const HANDLE at = HandleOf(folder, byPath);
        if (!at) return STATUS_UNSUCCESSFUL;
        WCHAR wide[kLongestName];
        UNICODE_STRING text;
        text.Buffer = wide;
        text.Length = text.MaximumLength = WideName(name, wide);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, at, nullptr);
        IO_STATUS_BLOCK io;
        HANDLE h = nullptr;
        // An empty name would open the folder itself.
        const NTSTATUS status =
            text.Length == 0 ? STATUS_OBJECT_NAME_INVALID
                             : ::NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                              share, disposition,
                                              options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                                              nullptr, 0);
        if (NT_SUCCESS(status)) opened = win32::FileHandle(h);
        else Fail(status);
        return status;
    }
    // The attribute bits of what the handle is open on; -1 with the error kept.
    std::int64_t AttributesOf(HANDLE h) {
        FILE_BASIC_INFORMATION info;
        IO_STATUS_BLOCK io;
        const NTSTATUS status = ::NtQueryInformationFile(h, &io, &info, sizeof info, FileBasicInformation);
        if (NT_SUCCESS(status)) return info.FileAttributes;
        Fail(status);
        return -1;
    }
    // Opens `name` in the folder to read its attributes, with `access` besides, and reads them.
    std::int64_t AttributesIn(win32::FileHandle& opened, const TFolder& folder, const std::string& name,
                              ACCESS_MASK access) {
        if (!NT_SUCCESS(OpenIn(opened, folder, name, FILE_READ_ATTRIBUTES | access, kShareAll, FILE_OPEN, 0)))
            return -1;
        return AttributesOf(opened.Get());
    }
    bool Set(HANDLE h, void* information, ULONG size, FILE_INFORMATION_CLASS kind) {
        IO_STATUS_BLOCK io;
        const NTSTATUS status = ::NtSetInformationFile(h, &io, information, size, kind);
        return NT_SUCCESS(status) || Fail(status);
    }
    // The name in the folder shows itself as a link by its path. Wine opens a host's symbolic
    // link as what it leads to, FILE_OPEN_REPARSE_POINT or not, and tells it for a reparse
    // point only to a query of its path (NtQueryAttributesFile relative to a folder's handle
    // finds nothing there): asked that way too, a moment after the handle was opened (a host
    // process that swaps the name in between goes unseen: tests/kirv/tool/race.bats). On
    // Windows the handle has told already; this query can only add a refusal.
    bool NamedLink(const TFolder& folder, const std::string& name) { return IsLink(folder.Path() + name); }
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
