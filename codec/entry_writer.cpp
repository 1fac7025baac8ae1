#include "codec/entry_writer.h"

#include <algorithm>
#include <memory>

#include "codec/errors.h"
#include "runtime/ascii.h"

namespace codec {

namespace {

// The drive a path names: A = 1, B = 2, ...; 0, the current drive, when it names none.
int DriveOf(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return runtime::UpperAscii(path[0]) - 64;
    return 0;
}

// The size of the file at the path, which writing there will replace, or 0 when there
// is none. A file that cannot be opened for reading and writing raises the platform's
// error.
std::int64_t ReplacedSize(runtime::IFileSystem& fs, const std::string& path) {
    if (!fs.FileExists(path)) return 0;
    auto existing = fs.OpenFileStream(path, runtime::FileAccess::ReadWrite, runtime::FileShare::Read);
    if (!existing) throw runtime::EInOutError(fs.LastError());
    return existing->Size();
}

// What a file of that size is counted as taking off a running free-space figure: more
// than its bytes, 64 KiB for every part of 64 KiB begun and 64 KiB more, which covers
// the disk's allocation units and the file's own records, so that the figure stays at
// or below what the system would tell.
constexpr std::int64_t kChargeUnit = 65536;
std::int64_t Charge(std::int64_t size) {
    return ((std::max<std::int64_t>(size, 0) + kChargeUnit - 1) / kChargeUnit + 1) * kChargeUnit;
}

}  // namespace

std::int64_t FreeSpaceFor(runtime::IFileSystem& fs, const std::string& path) {
    const std::int64_t free = fs.DiskFree(DriveOf(path));
    return free + ReplacedSize(fs, path);
}

void ForceDirs(runtime::IFileSystem& fs, std::string folder) {
    if (folder.empty()) return;
    if (folder.back() == '\\') folder.pop_back();
    // A drive's root ("x:") needs no making; a relative folder of one or two letters does.
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':') || fs.DirectoryExists(folder)) return;
    std::string parent = ExtractFilePath(folder);
    // A parent equal to the folder itself (a name such as "x:") would never end.
    if (parent != folder) ForceDirs(fs, std::move(parent));
    if (!fs.MakeDir(folder)) throw runtime::EInOutError(fs.LastError());
}

std::string ExtractFilePath(const std::string& path) {
    const auto cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::optional<std::int64_t>* TEntryWriter::FreeSpaceFigure(const std::string& path) {
    if ((flags_ & kWriteCountFreeSpace) == 0) return nullptr;
    const int drive = DriveOf(path);
    if (drive < 0 || drive >= static_cast<int>(freeSpace_.size())) return nullptr;
    return &freeSpace_[static_cast<std::size_t>(drive)];
}

bool TEntryWriter::RoomFor(const std::string& path, std::int64_t size) {
    std::optional<std::int64_t>* figure = FreeSpaceFigure(path);
    if (figure == nullptr) return FreeSpaceFor(fs_, path) >= size;
    const bool askedNow = !figure->has_value();
    if (askedNow) *figure = fs_.DiskFree(DriveOf(path));
    const std::int64_t replaced = ReplacedSize(fs_, path);
    if (**figure + replaced >= size || askedNow) return **figure + replaced >= size;
    // Short by the figure: the system has the last word.
    *figure = fs_.DiskFree(DriveOf(path));
    return **figure + replaced >= size;
}

TEntryWriter::TResult TEntryWriter::Write(TArchiveReader& reader, const TArchiveEntry& entry, const std::string& path) {
    // Refused before the file it would replace is truncated, so that an existing file is
    // never lost to it.
    if (entry.Locked() && reader.Expansion().key == 0) throw EInvalidKey();
    if (!RoomFor(path, entry.header.ExpandedSize)) throw EInsufficientDiskSpace(path);
    if ((flags_ & kWriteMakeFolders) != 0) ForceDirs(fs_, ExtractFilePath(path));
    std::unique_ptr<runtime::TFileStream> out = fs_.CreateFileStream(path);
    if (!out) {
        if ((flags_ & kWriteRaiseOnCreate) != 0) throw runtime::EFCreateError(path);
        return TResult::Skipped;
    }
    try {
        reader.Expand(entry, *out);
        if ((flags_ & kWriteWholeSizes) != 0 && out->Size() != entry.header.ExpandedSize) throw EBadChecksum();
    } catch (const EInvalidKey&) {
        out.reset();
        fs_.EraseFile(path);
        throw;
    } catch (...) {
        out.reset();
        fs_.ChangeAttributes(path, entry.FileAttributes());
        throw;
    }
    out->SetDosDateTime(entry.header.DateTime);
    out.reset();
    if ((flags_ & kWriteFreshFiles) == 0 || entry.FileAttributes() != runtime::kAttrArchive)
        fs_.ChangeAttributes(path, entry.FileAttributes());
    if (std::optional<std::int64_t>* figure = FreeSpaceFigure(path); figure && figure->has_value())
        **figure -= Charge(entry.header.ExpandedSize);
    return TResult::Written;
}

}  // namespace codec
