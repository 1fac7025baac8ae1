// How kirv extract puts an entry's file in place: every file is written under a
// temporary name beside its final path and renamed over that path only once it has
// checked out, so a failing entry never leaves a half-written file under a good name
// and the file it would replace stays as it was. Nothing is written through a link
// below the target folder, and no link there is replaced. What is written, and in
// which order, is the command's (cmd_extract.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codec/archive_codec.h"
#include "runtime/file_system.h"
#include "tools/kirv/platform.h"

namespace kirv {

// Where extract writes: the machine's file system, or another one (tests use the
// in-memory one).
struct TExtractTarget {
    runtime::IFileSystem& fs;
    std::uint32_t processId;  // part of the temporary names
    // Renames a finished file over its final path, replacing a file there; false when
    // it cannot. Empty: erase the old file, then move the new one (not atomic).
    std::function<bool(const std::string& from, const std::string& to)> replace;
    // The file system is the platform's: a temporary file is removed should the process
    // be interrupted while it is written.
    bool platformFiles = false;
    // Another object for the same file system, for a worker thread (-j) that writes files
    // while this thread checks and makes the paths of the next. Empty: every file is
    // written on the commands' thread (the in-memory file system is one thread's).
    std::function<std::unique_ptr<runtime::IFileSystem>()> workerFileSystem = nullptr;
};

// `write` puts an entry's bytes into its file (expanding them, or writing those a worker
// expanded) and raises what expanding them raised.
using TWriteEntry = std::function<void(runtime::TFileStream& file)>;

// An entry's file while it is written under a temporary name beside its final path:
// from its creation (TPlacement::Create) until it is put in place, and removed on every
// other way out.
class TEntryFile {
public:
    TEntryFile(const TExtractTarget& target, std::string final, std::string temporary,
               std::unique_ptr<runtime::TFileStream> file);
    TEntryFile(const TEntryFile&) = delete;
    TEntryFile& operator=(const TEntryFile&) = delete;
    ~TEntryFile();

    // Writes the file (`write`), gives it the entry's time and attributes and puts it in
    // place; raises on every failure, the file removed. `fs` is the calling thread's.
    void Finish(runtime::IFileSystem& fs, const codec::TArchiveEntry& e, const TWriteEntry& write);

private:
    void Drop();

    const TExtractTarget& target_;
    runtime::IFileSystem* fs_;
    const std::string final_;
    std::string temporary_;  // empty once the file is in place
    std::unique_ptr<runtime::TFileStream> file_;
    std::optional<platform::TRemovedOnInterrupt> removedOnInterrupt_;
};

// The files of one extraction below its target folder. Begin and Create run on the
// commands' thread; a TEntryFile may be finished on a worker.
class TPlacement {
public:
    // `folder` ends in a backslash.
    TPlacement(const TExtractTarget& target, std::string folder) : target_(target), folder_(std::move(folder)) {}
    const std::string& Folder() const { return folder_; }

    // What comes before an entry's file is created: its path checked for links, the room
    // on the disk (less `pending`, the bytes that entries before it still have to write)
    // and its folders made. Raises on every failure, with the final path in the messages
    // that name a file.
    void Begin(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const std::string& final,
               std::int64_t pending);
    // Creates the entry's temporary file beside `final`.
    std::unique_ptr<TEntryFile> Create(const std::string& final);
    // Begin, Create and Finish in one, on this thread; the temporary file never outlives the call.
    void Extract(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const std::string& final,
                 const TWriteEntry& write);

private:
    const TExtractTarget& target_;
    const std::string folder_;
    std::atomic<unsigned> counter_ = 0;  // of the temporary names
};

}  // namespace kirv
