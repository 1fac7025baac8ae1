// Expanding entries to files: output paths, free space, folders, the file itself,
// and the entry's date and attributes.
#include <algorithm>
#include <numeric>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/errors.h"
#include "runtime/ascii.h"

namespace codec {

namespace {

// The drive a path names: A = 1, B = 2, ...; 0, the current drive, when it names none.
int DriveOf(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return runtime::UpperAscii(path[0]) - 64;
    return 0;
}

// The size of the file at the path, which its expansion will replace, or 0 when there
// is none. A file that cannot be opened for reading and writing raises the platform's
// error (a read-only or running file stops the expansion here).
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

std::int64_t TArchiveCodec::FreeSpaceFor(const std::string& path) {
    const std::int64_t free = fs_.DiskFree(DriveOf(path));
    return free + ReplacedSize(fs_, path);
}

std::optional<std::int64_t>* TArchiveCodec::FreeSpaceFigure(const std::string& path) {
    const int drive = DriveOf(path);
    if (drive < 0 || drive >= static_cast<int>(freeSpace_.size())) return nullptr;
    return &freeSpace_[static_cast<std::size_t>(drive)];
}

bool TArchiveCodec::RoomFor(const std::string& path, std::int64_t size, bool opened) {
    std::optional<std::int64_t>* figure = opened ? FreeSpaceFigure(path) : nullptr;
    if (figure == nullptr) return FreeSpaceFor(path) >= size;
    const bool askedNow = !figure->has_value();
    if (askedNow) *figure = fs_.DiskFree(DriveOf(path));
    const std::int64_t replaced = ReplacedSize(fs_, path);
    if (**figure + replaced >= size || askedNow) return **figure + replaced >= size;
    // Short by the figure: the system has the last word.
    *figure = fs_.DiskFree(DriveOf(path));
    return **figure + replaced >= size;
}

void TArchiveCodec::ForceDirs(std::string folder) {
    if (folder.empty()) return;
    if (folder.back() == '\\') folder.pop_back();
    // A drive's root ("x:") needs no making; a relative folder of one or two letters does.
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':') || fs_.DirectoryExists(folder)) return;
    std::string parent = ExtractFilePath(folder);
    // A parent equal to the folder itself (a name such as "x:") would never end.
    if (parent != folder) ForceDirs(std::move(parent));
    if (!fs_.MakeDir(folder)) throw runtime::EInOutError(fs_.LastError());
}

// The stream OpenArchiveResource hands out: the resource's own stream, whose bytes do
// not change while it lives, and a link to the component, which it tells when it ends,
// so that what ExpandEntries learned of its entries ends with it.
class TArchiveCodec::TArchiveResourceStream : public runtime::TStream {
public:
    TArchiveResourceStream(std::unique_ptr<runtime::TStream> resource, TArchiveCodec& codec)
        : resource_(std::move(resource)), codec_(&codec) {}
    ~TArchiveResourceStream() override {
        if (codec_ != nullptr) codec_->Forget();
    }
    std::int32_t Read(void* buffer, std::int32_t count) override { return resource_->Read(buffer, count); }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override { return resource_->Seek(offset, origin); }
    std::int32_t Size() override { return resource_->Size(); }
    // The component no longer knows this stream (it ended, or opened another).
    void Detach() { codec_ = nullptr; }

private:
    std::unique_ptr<runtime::TStream> resource_;
    TArchiveCodec* codec_;
};

TArchiveCodec::~TArchiveCodec() {
    if (opened_ != nullptr) opened_->Detach();
}

void TArchiveCodec::Forget() {
    if (opened_ != nullptr) opened_->Detach();
    opened_ = nullptr;
    cache_.reset();
    freeSpace_.fill(std::nullopt);
}

std::unique_ptr<runtime::TStream> TArchiveCodec::Adopt(std::unique_ptr<runtime::TStream> resource) {
    auto opened = std::make_unique<TArchiveResourceStream>(std::move(resource), *this);
    Forget();
    opened_ = opened.get();
    return opened;
}

namespace {

// Selections of more names than this are walked entry by entry.
constexpr std::int32_t kMostIndexedNames = 64;

}  // namespace

std::size_t TArchiveCodec::TEntryCache::NextNamed(std::size_t from, const runtime::TStringList& selection) const {
    std::size_t next = places.size() - 1;
    for (std::int32_t i = 0; i < selection.Count(); ++i) {
        const std::string key = runtime::UpperAscii(selection[i]);
        // The first entry of that name from `from` on, if there is one.
        const auto at = std::partition_point(byName.begin(), byName.end(), [&](std::size_t e) {
            const int order = names[e].compare(key);
            return order != 0 ? order < 0 : e < from;
        });
        if (at != byName.end() && names[*at] == key) next = std::min(next, *at);
    }
    return next;
}

// Learns the places of the opened archive with a walk that selects nothing, from the
// first entry on, exactly as ExpandEntries reads and skips.
std::unique_ptr<TArchiveCodec::TEntryCache> TArchiveCodec::TakeCache(runtime::TStream& archive, TArchiveReader& reader) {
    if (opened_ == nullptr || &archive != opened_) return nullptr;
    if (cache_) return std::move(cache_);
    auto cache = std::make_unique<TEntryCache>();
    for (;;) {
        cache->places.push_back({archive.Position(), reader.Total()});
        if (!reader.Next() || reader.EndsWalk() || reader.Entry().IsLast()) break;
        cache->names.push_back(runtime::UpperAscii(reader.Entry().name));
        reader.Count();
        reader.SkipData();
    }
    const std::vector<std::string>& names = cache->names;
    cache->byName.resize(names.size());
    std::iota(cache->byName.begin(), cache->byName.end(), std::size_t{0});
    // Name, then place: no two entries compare equal, so any sort gives this one order.
    // A heap sort: n log n at most, in less code than the library's std::sort, which
    // makes the setup 512 bytes larger (128,512 bytes without payload, over the
    // 128,000 of the setup_size test).
    const auto before = [&names](std::size_t a, std::size_t b) {
        const int order = names[a].compare(names[b]);
        return order != 0 ? order < 0 : a < b;
    };
    std::make_heap(cache->byName.begin(), cache->byName.end(), before);
    std::sort_heap(cache->byName.begin(), cache->byName.end(), before);
    return cache;
}

void TArchiveCodec::ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection) {
    runtime::TStringList written;
    TArchiveReader reader(*this, archive);
    // Held by the call, and given back at its end while the stream is still the opened
    // one: an event that opens another resource meanwhile cannot take it away mid-walk.
    struct TLoan {
        TArchiveCodec& codec;
        runtime::TStream& archive;
        std::unique_ptr<TEntryCache> cache;
        ~TLoan() {
            if (cache && codec.opened_ == &archive) codec.cache_ = std::move(cache);
        }
    } loan{*this, archive,
           selection != nullptr && selection->Count() <= kMostIndexedNames ? TakeCache(archive, reader) : nullptr};
    const TEntryCache* cache = loan.cache.get();
    // While on the learned places, the stream stands at entry j's header with the total
    // of the walk there; every entry before the next named one (or the last place) is
    // one the walk would skip, so the walk can go on from there at once.
    bool onPlaces = cache != nullptr;
    std::size_t j = 0;
    for (;;) {
        if (onPlaces) {
            j = cache->NextNamed(j, *selection);
            reader.MoveTo(cache->places[j].position, cache->places[j].total);
        }
        // Once the total is reached, empty entries are still expanded: the first entry
        // that holds something ends the walk.
        if (!reader.Next() || reader.EndsWalk()) break;
        if (ExpandEntry(reader, selection, written, &archive == opened_) == TEntryStep::Stop) break;
        if (onPlaces) {
            ++j;
            onPlaces = j < cache->places.size() && archive.Position() == cache->places[j].position &&
                       reader.Total() == cache->places[j].total;
        }
    }
    if (selection != nullptr) *selection = std::move(written);
}

// One step of the walk over the entry just read: skips or expands it.
TArchiveCodec::TEntryStep TArchiveCodec::ExpandEntry(TArchiveReader& reader, runtime::TStringList* selection,
                                                     runtime::TStringList& written, bool opened) {
    const TArchiveEntry& entry = reader.Entry();
    // An entry with a negative packed size is the last one that can be located.
    const TEntryStep afterThis = entry.IsLast() ? TEntryStep::Stop : TEntryStep::Next;
    if (selection != nullptr && !NameInList(*selection, entry.name)) {
        reader.SkipData();
        reader.Count();
        return afterThis;
    }
    std::string path = (!entry.name.empty() && entry.name[0] == '\\') ? entry.name : TargetPath() + entry.name;
    if (OnCheckFile) {
        OnCheckFile(path, TCProcessMode::pmExpand);
        if (path.empty()) {
            reader.SkipData();
            return afterThis;
        }
        if (path == "*") return TEntryStep::Stop;
    }
    // A locked entry cannot be expanded without a key; refuse it before the file it
    // would replace is truncated, so that an existing file is never lost to it.
    if (entry.Locked() && Key == 0) throw EInvalidKey();
    if (!RoomFor(path, entry.header.ExpandedSize, opened)) throw EInsufficientDiskSpace(path);
    if (MakeDirectories) ForceDirs(ExtractFilePath(path));
    std::unique_ptr<runtime::TFileStream> out = fs_.CreateFileStream(path);
    if (!out) {
        if (ExceptionOnFileError) throw runtime::EFCreateError(path);
        reader.SkipData();
        return afterThis;
    }
    try {
        reader.Expand(entry, *out);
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
    // The opened archive is the setup's, whose files the system creates with the archive
    // attribute and no other (a read-only file is never replaced, the open fails): an
    // entry with just that needs no change, the common case, and a system call saved per
    // file. Elsewhere (a file system that keeps a replaced file's permissions) it is set.
    if (!opened || entry.FileAttributes() != runtime::kAttrArchive) fs_.ChangeAttributes(path, entry.FileAttributes());
    if (std::optional<std::int64_t>* figure = opened ? FreeSpaceFigure(path) : nullptr; figure && figure->has_value())
        **figure -= Charge(entry.header.ExpandedSize);
    written.Add(std::move(path));
    reader.Count();
    return afterThis;
}

}  // namespace codec
