// How kirv extract puts an entry's file in place: the entry writer's strict policy
// (codec/entry_writer.h). Every file is written under a temporary name beside its final
// path and renamed over that path only once it has checked out, so a failing entry never
// leaves a half-written file under a good name and the file it would replace stays as it
// was. Nothing is written through a link below the target folder, and no link there is
// replaced. On the platform's file system a temporary file is also removed should the
// process be interrupted. What is written, and in which order, is the command's
// (cmd_extract.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/entry_writer.h"
#include "runtime/file_system.h"
#include "tools/kirv/platform.h"

namespace kirv {

// The names in a folder of a file system (its path ending in a backslash, or empty for
// the current folder), without "." and ".."; false when it cannot be read.
using TFolderLister = std::function<bool(const std::string& folder, std::vector<std::string>& names)>;

// Where extract writes (and what verify reads): the machine's file system, or another one (tests use the
// in-memory one).
struct TExtractTarget {
    runtime::IFileSystem& fs;
    std::uint32_t processId;  // part of the temporary names
    // The file system is the platform's: a temporary file is removed should the process
    // be interrupted while it is written.
    bool platformFiles = false;
    // Another object for the same file system, for a worker thread (-j) that writes files
    // while this thread checks and makes the paths of the next. Empty: every file is
    // written on the commands' thread (the in-memory file system is one thread's).
    std::function<std::unique_ptr<runtime::IFileSystem>()> workerFileSystem = nullptr;
    // The names in a folder of `fs`, for verify, which walks the folder it compares. Empty:
    // the platform's (platform::ListFolder).
    TFolderLister listFolder = nullptr;
};

using TWriteEntry = codec::TWriteBytes;

// An entry's file while it is written under a temporary name beside its final path:
// from its creation (TPlacement::Create) until it is put in place, and removed on every
// other way out, an interruption of the process included.
class TEntryFile {
public:
    explicit TEntryFile(std::unique_ptr<codec::TPendingFile> file) : file_(std::move(file)) {}
    // Writes the file (`write`), gives it the entry's time and attributes and puts it in
    // place; raises on every failure, the file removed. `fs` is the calling thread's.
    void Finish(runtime::IFileSystem& fs, const codec::TArchiveEntry& e, const TWriteEntry& write);

private:
    std::unique_ptr<codec::TPendingFile> file_;
};

// The files of one extraction below its target folder. Begin and Create run on the
// commands' thread; a TEntryFile may be finished on a worker.
class TPlacement {
public:
    // `folder` ends in a backslash.
    TPlacement(const TExtractTarget& target, const std::string& folder);

    // What comes before an entry's file is created: its path checked for links, the room
    // on the disk (less `pending`, the bytes that entries before it still have to write)
    // and its folders made. Raises on every failure, with the final path in the messages
    // that name a file.
    void Begin(const codec::TArchiveEntry& e, const std::string& final, std::int64_t pending);
    // Creates the entry's temporary file beside `final`.
    std::unique_ptr<TEntryFile> Create(const std::string& final);
    // Begin, Create and Finish in one, on this thread; the temporary file never outlives the call.
    void Extract(const codec::TArchiveEntry& e, const std::string& final, const TWriteEntry& write);

private:
    const TExtractTarget& target_;
    codec::TEntryWriter writer_;
};

}  // namespace kirv
