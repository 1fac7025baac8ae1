/*
 * Creates a uniquely named file beside the final name, and either renames it over that name or
 * erases it. The constructor opens the stream, PutInPlace closes and renames, and the destructor
 * erases whatever was not placed.
 */
#include "tools/kirv/temporary_file.h"

#include <cstdio>

#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

TTemporaryFile::TTemporaryFile(runtime::IFileSystem& fs, const std::string& final) : fs_(fs), final_(final) {
    constexpr int kTries = 16;
    for (int tries = 0; tries < kTries && !stream_; ++tries) {
        char bits[17];
        std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(platform::RandomBits()));
        path_ = final + ".kirv" + bits + ".tmp";
        stream_ = fs.CreateNewFileStream(path_);
        // Only a name already taken is worth another try.
        if (!stream_ && fs.LastError() != runtime::kErrorFileExists)
            throw ECannotCreate(final, OpenFailureReason(fs, final));
    }
    if (!stream_) throw ECannotCreate(final, runtime::EInOutError(runtime::kErrorFileExists).Message());
    removedOnInterrupt_.emplace(platform::NativePath(path_));
}

TTemporaryFile::~TTemporaryFile() {
    stream_.reset();
    if (!placed_) fs_.EraseFile(path_);
}

void TTemporaryFile::PutInPlace() {
    stream_.reset();
    std::string reason;
    if (!platform::RenameOver(path_, final_, reason)) throw ECannotCreate(final_, reason);
    // Set only after the rename succeeds, so a failed one still leaves the destructor to erase the
    // file.
    placed_ = true;
}

}  // namespace kirv
