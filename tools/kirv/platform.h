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
    // The folder is reached through a symbolic link or reparse point.
    bool throughLink = false;
    std::int64_t size = 0;
    // Last modification as a local MS-DOS date-time, clamped to 1980-2107.
    std::uint32_t dosDateTime = 0;
    bool readOnly = false;
};

// Looks at a path, following links.
PathInfo Inspect(const std::string& path);

// The names in a folder (without "." and ".."), in no particular order; false when
// the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>& names);

// Renames `from` to `to`, replacing a file that is there.
bool RenameOver(const std::string& from, const std::string& to);

// Entry names as the platform's calls and its terminal take them, and back (see
// code_page.h): on POSIX UTF-8 and Windows-1252, on Windows the archive's bytes as they
// are. ArchiveName is false when the archive's code page cannot hold the name.
bool ArchiveName(const std::string& native, std::string& name);
std::string NativeName(const std::string& name);

// A path of the file-system seam (backslashes) as the platform's own calls take it.
std::string NativePath(const std::string& path);

std::uint32_t ProcessId();

// Switches a standard stream to binary mode (no newline translation).
void SetBinaryMode(std::FILE* stream);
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

// Prepares the file system for extraction into `folder` (free space is measured there).
void PrepareExtraction(const std::string& folder);

}  // namespace kirv::platform
