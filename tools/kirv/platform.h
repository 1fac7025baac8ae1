// What the tool needs from the operating system beyond the file-system seam: facts
// about the files it packs, listing folders, replacing a file by rename, and the
// console. One implementation per platform (platform_posix.cpp, platform_win32.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace kirv::platform {

// The separator of native paths.
extern const char kSeparator;

enum class PathKind { Missing, File, Folder, Other };

struct PathInfo {
    PathKind kind = PathKind::Missing;
    // The path itself is a symbolic link or reparse point, to the folder or file.
    bool throughLink = false;
    std::int64_t size = 0;
    // Last modification as a local MS-DOS date-time, clamped to 1980-2107.
    std::uint32_t dosDateTime = 0;
    bool readOnly = false;
    // Last modification in the platform's finest steps (nanoseconds on POSIX, 100
    // nanoseconds on Windows): a file whose stamp or size differs has been written.
    std::int64_t stamp = 0;
};

// Looks at a path, following links.
PathInfo Inspect(const std::string& path);

// The path, with every link on the way resolved, lies inside `folder` (resolved the
// same way); false when either cannot be resolved.
bool LeadsInside(const std::string& path, const std::string& folder);

// The names in a folder (without "." and ".."), in no particular order; false when
// the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>& names);

// Renames `from` to `to`, replacing a file that is there; when it cannot, false with the
// system's reason in `reason`.
bool RenameOver(const std::string& from, const std::string& to, std::string& reason);

// Entry names as the platform's calls and its terminal take them, and back (see
// code_page.h): on POSIX UTF-8 and Windows-1252, on Windows the archive's bytes as they
// are. ArchiveName is false when the archive's code page cannot hold the name.
bool ArchiveName(const std::string& native, std::string& name);
std::string NativeName(const std::string& name);

// A path of the file-system seam (backslashes) as the platform's own calls take it.
std::string NativePath(const std::string& path);

std::uint32_t ProcessId();

// The running executable's own path, native and with links resolved (on Linux from
// /proc/self/exe, on Windows GetModuleFileName); empty when the system does not tell.
std::string ExecutablePath();

// Bits from the system's source of random numbers, for names that no one can foretell.
std::uint64_t RandomBits();

// Opens, for writing as a stream, a device or FIFO that exists at `path` (a native
// path; anything but a regular file or a folder): it is never created, truncated or
// replaced. Null, with the reason, when it cannot be opened or is no longer one.
std::FILE* OpenDeviceForWriting(const std::string& path, std::string& reason);

// Switches a standard stream to binary mode (no newline translation).
void SetBinaryMode(std::FILE* stream);
// The stream is a terminal (on Windows a console; a device such as NUL is none).
bool IsTerminal(std::FILE* stream);

// Files the tool is writing under a temporary name, removed should the process be
// interrupted (Ctrl+C, SIGTERM, SIGHUP, a closed console) before they are renamed into
// place or discarded; the process then ends as the signal ends it. Each object names one
// native path for its lifetime; a handful may be named at once (more are not removed).
// The first one installs the handlers.
class TRemovedOnInterrupt {
public:
    explicit TRemovedOnInterrupt(const std::string& nativePath);
    // A name in a folder held open: removed there, wherever the folder's path leads by then.
    TRemovedOnInterrupt(const runtime::TFolder& folder, const std::string& name);
    TRemovedOnInterrupt(const TRemovedOnInterrupt&) = delete;
    TRemovedOnInterrupt& operator=(const TRemovedOnInterrupt&) = delete;
    ~TRemovedOnInterrupt();

private:
    int slot_;
};

// Has the heap give back the large buffers that worker threads free, before the workers
// start, so that what the process holds stays near what is in flight (jobs.h) at any -j.
void BoundHeapForWorkers();

// Prepares the file system for extraction into `folder` (free space is measured there).
void PrepareExtraction(const std::string& folder);

}  // namespace kirv::platform
