#include "tools/kirv/placement.h"

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Creates an entry's file while it is written: in the folder of its final path, under a
// short name (a long final name must not make it too long) that is free. The file is
// created exclusively: a name that something took meanwhile, a planted link included,
// is passed over, never opened. `name` is set once the file is there.
std::unique_ptr<runtime::TFileStream> CreateTemporaryBeside(runtime::IFileSystem& fs, const std::string& final,
                                                            std::uint32_t processId, std::atomic<unsigned>& counter,
                                                            std::string& name) {
    const std::string stem = codec::ExtractFilePath(final) + "kirv" + std::to_string(processId) + "-";
    for (;;) {
        const std::string candidate = stem + std::to_string(++counter) + ".tmp";
        if (std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileStream(candidate)) {
            name = candidate;
            return file;
        }
        // Taken by a file, a folder or a link (the creation fails for each, not on every
        // system with the same error): passed over. (Looked at only then: the free name
        // costs no more than its creation.)
        if (fs.LastError() == runtime::kErrorFileExists || fs.IsLink(candidate) || fs.FileExists(candidate) ||
            fs.DirectoryExists(candidate))
            continue;
        throw runtime::EFCreateError(final);
    }
}

// Checks the folders of an entry's path below the target folder, and its own name, for
// links: a symbolic link or junction there would lead the file elsewhere (or be replaced
// by it), so one is refused by name. The target folder itself may be a link: the user
// chose it. Without `make` the walk ends at the first folder that does not exist yet;
// with it, that folder and the ones below are made (and what kirv makes is no link).
// True when every folder of the path was there.
bool ClearPath(runtime::IFileSystem& fs, const std::string& folder, const std::string& final, bool make) {
    for (std::size_t i = folder.size(); i < final.size(); ++i) {
        // A doubled separator adds no folder of its own.
        if (final[i] != '\\' || final[i - 1] == '\\') continue;
        const std::string part = final.substr(0, i);
        if (fs.IsLink(part)) throw ELinkInTheWay(part);
        if (fs.DirectoryExists(part)) continue;
        if (!make) return false;
        if (!fs.MakeDir(part)) throw runtime::EInOutError(fs.LastError());
    }
    if (fs.IsLink(final)) throw ELinkInTheWay(final);
    return true;
}

// Removes an entry's temporary file, whatever attributes the codec gave it.
void Discard(runtime::IFileSystem& fs, const std::string& temporary) {
    if (!fs.FileExists(temporary)) return;
    fs.ChangeAttributes(temporary, runtime::kAttrNormal);
    fs.EraseFile(temporary);
}

// Puts a finished file in place over whatever file has its name. A read-only file
// there is replaced like any other (the entry brings its own attributes); when the
// replacement fails, it keeps its attributes.
bool PutInPlace(runtime::IFileSystem& fs, const TExtractTarget& target, const std::string& temporary,
                const std::string& final) {
    const std::int64_t existing = fs.ReadAttributes(final);
    const bool readOnly = existing >= 0 && (existing & runtime::kAttrDirectory) == 0 && (existing & runtime::kAttrReadOnly) != 0;
    if (readOnly) fs.ChangeAttributes(final, static_cast<std::uint32_t>(existing) & ~runtime::kAttrReadOnly);
    const bool replaced = target.replace ? target.replace(temporary, final)
                                         : (!fs.FileExists(final) || fs.EraseFile(final)) && fs.MoveFileTo(temporary, final);
    if (!replaced && readOnly) fs.ChangeAttributes(final, static_cast<std::uint32_t>(existing));
    return replaced;
}

}  // namespace

TEntryFile::TEntryFile(const TExtractTarget& target, std::string final, std::string temporary,
                       std::unique_ptr<runtime::TFileStream> file)
    : target_(target), fs_(&target.fs), final_(std::move(final)), temporary_(std::move(temporary)),
      file_(std::move(file)) {
    if (target.platformFiles) removedOnInterrupt_.emplace(platform::NativePath(temporary_));
}

TEntryFile::~TEntryFile() { Drop(); }

void TEntryFile::Finish(runtime::IFileSystem& fs, const codec::TArchiveEntry& e, const TWriteEntry& write) {
    fs_ = &fs;
    try {
        write(*file_);
        file_->SetDosDateTime(e.header.DateTime);
        file_.reset();  // closed before it is renamed or discarded
        fs.ChangeAttributes(temporary_, e.FileAttributes());
        if (!PutInPlace(fs, target_, temporary_, final_)) throw ECannotReplace();
        temporary_.clear();
    } catch (...) {
        Drop();
        throw;
    }
    removedOnInterrupt_.reset();
}

void TEntryFile::Drop() {
    file_.reset();
    if (!temporary_.empty()) Discard(*fs_, temporary_);
    temporary_.clear();
    removedOnInterrupt_.reset();
}

void TPlacement::Begin(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const std::string& final,
                       std::int64_t pending) {
    runtime::IFileSystem& fs = target_.fs;
    const bool cleared = ClearPath(fs, folder_, final, false);
    // The file it replaces stays until the new one is complete: its room does not count.
    if (codec.FreeSpaceFor(codec::ExtractFilePath(final)) - pending < e.header.ExpandedSize)
        throw codec::EInsufficientDiskSpace(final);
    codec.ForceDirs(folder_);
    // A path whose every folder was there has been looked at whole.
    if (!cleared) ClearPath(fs, folder_, final, true);
}

std::unique_ptr<TEntryFile> TPlacement::Create(const std::string& final) {
    std::string temporary;
    std::unique_ptr<runtime::TFileStream> file =
        CreateTemporaryBeside(target_.fs, final, target_.processId, counter_, temporary);
    return std::make_unique<TEntryFile>(target_, final, std::move(temporary), std::move(file));
}

void TPlacement::Extract(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const std::string& final,
                         const TWriteEntry& write) {
    Begin(codec, e, final, 0);
    Create(final)->Finish(target_.fs, e, write);
}

}  // namespace kirv
