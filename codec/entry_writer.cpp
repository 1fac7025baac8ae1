#include "codec/entry_writer.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "codec/errors.h"
#include "runtime/ascii.h"
#include "runtime/crc32.h"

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

// The file as the expansion writes it, with every byte it takes summed into a digest.
// (The expansion writes front to back and never seeks in its output.)
class TDigestStream final : public runtime::TStream {
public:
    TDigestStream(runtime::TStream& file, TWriteDigest& digest) : file_(file), digest_(digest) {}

    std::int32_t Read(void* buffer, std::int32_t count) override { return file_.Read(buffer, count); }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        const std::int32_t taken = file_.Write(buffer, count);
        if (taken > 0) {
            crc_.Update(buffer, static_cast<std::size_t>(taken));
            digest_.crc = crc_.Value();
            digest_.size += taken;
        }
        return taken;
    }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override { return file_.Seek(offset, origin); }
    std::int32_t Size() override { return file_.Size(); }

private:
    runtime::TStream& file_;
    TWriteDigest& digest_;
    runtime::TCrc32 crc_;
};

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
    if (!Has(kWriteCountFreeSpace)) return nullptr;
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

// (A vector searched from its end, the folder of the entry before first, and shared_ptr
// made of new, not make_shared: neither needs a part of the C++ run time of its own.)
struct TEntryWriter::TFolders {
    std::vector<std::pair<std::string, std::shared_ptr<runtime::TFolder>>> byPath;
};

std::shared_ptr<runtime::TFolder> TEntryWriter::FolderAt(const std::string& folder, bool make) {
    if (!folders_) folders_ = {new TFolders, [](TFolders* folders) { delete folders; }};
    auto& kept = folders_->byPath;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->first == folder) return it->second;
    const std::string& base = options_.base;
    std::shared_ptr<runtime::TFolder> opened;
    if (folder.size() <= base.size()) {
        if (make) ForceDirs(fs_, base);
        opened = fs_.OpenFolder(nullptr, base, false);
        if (!opened && make) throw runtime::EInOutError(fs_.LastError());
    } else {
        const std::string inner = folder.substr(0, folder.size() - 1);
        const std::size_t cut = inner.find_last_of('\\');
        const std::string name = inner.substr(cut + 1);
        const std::shared_ptr<runtime::TFolder> parent = FolderAt(inner.substr(0, cut + 1), make);
        if (!parent) return nullptr;
        // A doubled separator adds no folder of its own.
        opened = name.empty() ? parent : std::shared_ptr<runtime::TFolder>(fs_.OpenFolder(parent.get(), name, make));
        if (!opened) {
            // Looked at once it failed: what is there only chooses the error.
            if (fs_.IsLinkIn(*parent, name)) throw ELinkInTheWay(inner);
            if (make) throw runtime::EInOutError(fs_.LastError());
        }
    }
    if (!opened) return nullptr;
    // Enough for the folders of a deep tree and their neighbours; each holds a handle.
    constexpr std::size_t kKeptFolders = 64;
    if (kept.size() >= kKeptFolders) kept.clear();
    kept.emplace_back(folder, opened);
    return opened;
}

std::shared_ptr<runtime::TFolder> TEntryWriter::FolderOf(const std::string& path, bool make) {
    const std::string folder = ExtractFilePath(path);
    if (!Has(kWriteRefuseLinks)) return std::shared_ptr<runtime::TFolder>(new runtime::TFolder(folder));
    std::shared_ptr<runtime::TFolder> opened = FolderAt(folder, make);
    if (opened && fs_.IsLinkIn(*opened, path.substr(folder.size()))) throw ELinkInTheWay(path);
    return opened;
}

void TEntryWriter::Begin(const TArchiveEntry& entry, const std::string& path, std::int64_t pending) {
    // Links are refused before anything else is asked.
    const bool there = !Has(kWriteRefuseLinks) || FolderOf(path, false);
    // The file it replaces stays until the new one is complete: its room does not count.
    if (FreeSpaceFor(fs_, ExtractFilePath(path)) - pending < entry.header.ExpandedSize)
        throw EInsufficientDiskSpace(path);
    if (Has(kWriteMakeFolders) && !there) FolderOf(path, true);
    else if (Has(kWriteMakeFolders) && !Has(kWriteRefuseLinks)) ForceDirs(fs_, ExtractFilePath(path));
}

std::unique_ptr<TPendingFile> TEntryWriter::Create(const std::string& path) {
    const std::shared_ptr<runtime::TFolder> folder = FolderOf(path, false);
    if (!folder) throw runtime::EFCreateError(path);
    const std::string final = path.substr(ExtractFilePath(path).size());
    for (;;) {
        const std::string candidate = options_.temporaryStem + std::to_string(++temporaries_) + ".tmp";
        // Watched before it exists: an interruption between its creation and the watch
        // would leave it.
        std::shared_ptr<void> watch = options_.watchTemporary ? options_.watchTemporary(*folder, candidate) : nullptr;
        if (std::unique_ptr<runtime::TFileStream> file = fs_.CreateNewFileIn(*folder, candidate))
            return std::make_unique<TPendingFile>(*this, folder, final, candidate, std::move(watch), std::move(file));
        // Not ours: never removed.
        watch.reset();
        // Taken by a file, a folder or a link (the creation fails for each, not on every
        // system with the same error): passed over. (Looked at only then: the free name
        // costs no more than its creation.)
        if (fs_.LastError() == runtime::kErrorFileExists || fs_.ReadAttributesIn(*folder, candidate) >= 0 ||
            fs_.IsLinkIn(*folder, candidate))
            continue;
        throw runtime::EFCreateError(path);
    }
}

void TEntryWriter::Place(const TArchiveEntry& entry, const std::string& path, const TWriteBytes& write) {
    Begin(entry, path, 0);
    Create(path)->Finish(fs_, entry, write);
}

TEntryWriter::TResult TEntryWriter::Write(TArchiveReader& reader, const TArchiveEntry& entry, const std::string& path) {
    // Refused before the file it would replace is truncated, so that an existing file is
    // never lost to it.
    digest_ = TWriteDigest{};
    if (entry.Locked() && reader.Expansion().key == 0) throw EInvalidKey();
    const auto expand = [&](runtime::TFileStream& file) {
        if (Has(kWriteDigest)) {
            TDigestStream summed(file, digest_);
            reader.Expand(entry, summed);
        } else {
            reader.Expand(entry, file);
        }
        if (Has(kWriteWholeSizes) && file.Size() != entry.header.ExpandedSize) throw EBadChecksum();
    };
    if (!RoomFor(path, entry.header.ExpandedSize)) throw EInsufficientDiskSpace(path);
    if (Has(kWriteMakeFolders)) ForceDirs(fs_, ExtractFilePath(path));
    std::unique_ptr<runtime::TFileStream> out = fs_.CreateFileStream(path);
    if (!out) {
        if (Has(kWriteRaiseOnCreate)) throw runtime::EFCreateError(path);
        return TResult::Skipped;
    }
    digest_.created = true;
    try {
        expand(*out);
    } catch (const EInvalidKey&) {
        out.reset();
        if (fs_.EraseFile(path)) digest_ = TWriteDigest{};
        throw;
    } catch (...) {
        out.reset();
        fs_.ChangeAttributes(path, entry.FileAttributes());
        throw;
    }
    out->SetDosDateTime(entry.header.DateTime);
    out.reset();
    if (!Has(kWriteFreshFiles) || entry.FileAttributes() != runtime::kAttrArchive)
        fs_.ChangeAttributes(path, entry.FileAttributes());
    if (std::optional<std::int64_t>* figure = FreeSpaceFigure(path); figure && figure->has_value())
        **figure -= Charge(entry.header.ExpandedSize);
    return TResult::Written;
}

// ---- TPendingFile ----

namespace {

// Puts a finished file in place over whatever file has its name. A read-only file
// there is replaced like any other (the entry brings its own attributes); when the
// replacement fails, it keeps its attributes.
bool PutInPlace(runtime::IFileSystem& fs, const runtime::TFolder& folder, const std::string& temporary,
                const std::string& final) {
    const std::int64_t existing = fs.ReadAttributesIn(folder, final);
    const bool readOnly =
        existing >= 0 && (existing & runtime::kAttrDirectory) == 0 && (existing & runtime::kAttrReadOnly) != 0;
    if (readOnly) fs.ChangeAttributesIn(folder, final, static_cast<std::uint32_t>(existing) & ~runtime::kAttrReadOnly);
    const bool replaced = fs.ReplaceFileIn(folder, temporary, final);
    if (!replaced && readOnly) fs.ChangeAttributesIn(folder, final, static_cast<std::uint32_t>(existing));
    return replaced;
}

}  // namespace

TPendingFile::TPendingFile(const TEntryWriter& writer, std::shared_ptr<runtime::TFolder> folder, std::string final,
                           std::string temporary, std::shared_ptr<void> watch,
                           std::unique_ptr<runtime::TFileStream> file)
    : fs_(&writer.fs_), folder_(std::move(folder)), final_(std::move(final)), temporary_(std::move(temporary)),
      watch_(std::move(watch)), file_(std::move(file)) {}

TPendingFile::~TPendingFile() { Drop(); }

void TPendingFile::Finish(runtime::IFileSystem& fs, const TArchiveEntry& entry, const TWriteBytes& write) {
    fs_ = &fs;
    try {
        write(*file_);
        file_->SetDosDateTime(entry.header.DateTime);
        file_.reset();  // closed before it is renamed or discarded
        fs.ChangeAttributesIn(*folder_, temporary_, entry.FileAttributes());
        if (!PutInPlace(fs, *folder_, temporary_, final_)) throw ECannotReplace();
        temporary_.clear();
        watch_.reset();
    } catch (...) {
        Drop();
        throw;
    }
}

// Removes the temporary file, whatever attributes it was given.
void TPendingFile::Drop() {
    file_.reset();
    if (!temporary_.empty() && fs_->ReadAttributesIn(*folder_, temporary_) >= 0) {
        fs_->ChangeAttributesIn(*folder_, temporary_, runtime::kAttrNormal);
        fs_->EraseFileIn(*folder_, temporary_);
    }
    temporary_.clear();
    watch_.reset();
}

}  // namespace codec
