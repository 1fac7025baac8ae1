// The file-system seam. The codec and the install logic touch files only through
// this interface. Paths are Windows paths in the ANSI code page: backslash is the
// separator, "C:" names a drive, letter case does not matter. Implementations:
// win32/ (the real one), posix/ (for the tool on Linux: backslash maps to '/'),
// memory/ (for tests: free space, locked and read-only files, failing operations).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/stream.h"

namespace runtime {

// File attribute bits as the platform's attribute call takes them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;

// Platform error numbers that callers look at or that have a text of their own
// (EInOutError), in Windows numbering on every platform.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
// A file where a folder was named.
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
// Windows' number for a name that cannot be resolved, as a link loop gives (ELOOP).
inline constexpr std::uint32_t kErrorCantResolveFilename = 1921;

// An open file.
class TFileStream : public TStream {
public:
    // Sets the file's last-write time from a local MS-DOS date-time; false on failure.
    virtual bool SetDosDateTime(std::uint32_t dosDateTime) = 0;
};

// A folder held open, from IFileSystem::OpenFolder. The names given with it are resolved
// in that folder itself, whatever becomes of the path it was opened by meanwhile (renamed,
// or swapped for a link). Any object of the same file system may use it, another
// thread's too. This base knows the folder by its path alone (every name is then resolved
// through that path again); a file system that holds real handles derives from it.
class TFolder {
public:
    // `kind` tells a file system its own folders from others (the address of something of
    // its own; the setup is built without run-time type information).
    explicit TFolder(std::string path, const void* kind = nullptr) : path_(std::move(path)), kind_(kind) {}
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    virtual ~TFolder() = default;
    // The path it was opened by, ending in a backslash (empty: the current folder).
    const std::string& Path() const { return path_; }
    const void* Kind() const { return kind_; }

private:
    std::string path_;
    const void* kind_;
};

enum class FileAccess { Read, ReadWrite };
// What other openers of the same file may do meanwhile.
enum class FileShare { ReadWrite, Read, None };

class IFileSystem {
public:
    IFileSystem() = default;
    IFileSystem(const IFileSystem&) = delete;
    IFileSystem& operator=(const IFileSystem&) = delete;
    virtual ~IFileSystem() = default;

    // A file (not a folder) of that name exists.
    virtual bool FileExists(const std::string& path) = 0;
    // A folder of that name exists.
    virtual bool DirectoryExists(const std::string& path) = 0;
    // Free bytes on a drive: 0 the current drive, 1 A:, 2 B:, 3 C:, ...; -1 when unknown.
    virtual std::int64_t DiskFree(int drive) = 0;
    // Creates one folder level; false when it cannot (LastError tells why).
    virtual bool MakeDir(const std::string& path) = 0;
    // Removes an empty folder (a link to a folder: the link itself); false when it cannot,
    // with kErrorDirNotEmpty when something is in it.
    virtual bool RemoveDir(const std::string& path) = 0;
    // Creates a file, or truncates an existing one, open for reading and writing and
    // shared with no one, with normal attributes. Null when it cannot.
    virtual std::unique_ptr<TFileStream> CreateFileStream(const std::string& path) = 0;
    // Creates a file that must be new, open for reading and writing and shared with no
    // one. A name that is taken by anything, a dangling symbolic link included, is never
    // opened or followed: null with kErrorFileExists. Null when it cannot.
    virtual std::unique_ptr<TFileStream> CreateNewFileStream(const std::string& path) = 0;
    // Opens an existing file. Null when it cannot.
    virtual std::unique_ptr<TFileStream> OpenFileStream(const std::string& path, FileAccess access,
                                                        FileShare share) = 0;
    // The name itself (not what it leads to) is a symbolic link, a junction or another
    // reparse point. The folders before the last part are followed as every call does.
    virtual bool IsLink(const std::string& path) = 0;
    // The attribute bits, or -1 when nothing of that name exists.
    virtual std::int64_t ReadAttributes(const std::string& path) = 0;
    virtual bool ChangeAttributes(const std::string& path, std::uint32_t attributes) = 0;
    virtual bool EraseFile(const std::string& path) = 0;
    // Copies a file; with failIfExists false an existing target is replaced.
    virtual bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) = 0;
    // Moves or renames a file; an existing target is not replaced.
    virtual bool MoveFileTo(const std::string& source, const std::string& target) = 0;
    // Folders held open, and files named relative to them. These defaults resolve each
    // name through the folder's path (TFolder's base); the POSIX file system holds a
    // descriptor per folder and the Win32 one a handle, which each resolves the names
    // from (openat and the like; NtCreateFile and the file information calls relative to
    // the handle), and the in-memory one the folder itself. The Win32 one holds each folder
    // without sharing the right to delete it, so that no one can rename it meanwhile.
    //
    // Opens a folder. With no parent, `name` is a path ending in a backslash, or empty for
    // the current folder, and links on it are followed (the caller chose it). Else `name`
    // is one name in `parent`, never followed: a symbolic link or junction there gives
    // null. With `make` a missing folder is made first. Null when it cannot (with `make`,
    // LastError tells why).
    virtual std::unique_ptr<TFolder> OpenFolder(const TFolder* parent, const std::string& name, bool make);
    // CreateNewFileStream, IsLink, ReadAttributes (of the name itself, a link not
    // followed), ChangeAttributes and EraseFile on a name in a folder.
    virtual std::unique_ptr<TFileStream> CreateNewFileIn(const TFolder& folder, const std::string& name);
    virtual bool IsLinkIn(const TFolder& folder, const std::string& name);
    virtual std::int64_t ReadAttributesIn(const TFolder& folder, const std::string& name);
    virtual bool ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes);
    virtual bool EraseFileIn(const TFolder& folder, const std::string& name);
    // Renames a file within a folder, over a file of the new name if there is one (the
    // default erases that one first: not atomic).
    virtual bool ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to);

    // The platform error number of the last call that failed.
    virtual std::uint32_t LastError() const = 0;
};

// The file system of the machine the program runs on.
IFileSystem& PlatformFileSystem();
// Another object for the machine's file system, sharing nothing with the one above
// (LastError is each object's own): one per thread lets several threads use it at once.
std::unique_ptr<IFileSystem> NewPlatformFileSystem();

}  // namespace runtime
