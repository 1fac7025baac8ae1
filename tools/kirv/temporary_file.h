// The file that create and package write before it takes its final name: beside that
// name, under a name no one can foretell, created exclusively (so that nothing planted
// there, a link above all, is ever opened or followed), removed on every way out and on
// an interruption, unless it was put in place. A failure thus leaves no partial file and
// keeps an older one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/file_system.h"
#include "tools/kirv/platform.h"

namespace kirv {

class TTemporaryFile {
public:
    // Creates the file beside `final`; raises ECannotCreate naming `final`.
    TTemporaryFile(runtime::IFileSystem& fs, const std::string& final);
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile();

    const std::string& Path() const { return path_; }
    // The file open for writing, until Close or PutInPlace.
    runtime::TFileStream& Stream() { return *stream_; }
    void Close() { stream_.reset(); }
    // Closes the file and renames it over the final name; raises ECannotCreate.
    void PutInPlace();

private:
    runtime::IFileSystem& fs_;
    std::string final_;
    std::string path_;
    std::unique_ptr<runtime::TFileStream> stream_;
    std::optional<platform::TRemovedOnInterrupt> removedOnInterrupt_;
    bool placed_ = false;
};

}  // namespace kirv
