// Expanding entries to files: output paths, free space, folders, the file itself,
// and the entry's date and attributes.
#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/errors.h"
#include "runtime/ascii.h"

namespace codec {

namespace {

// Adds a signed 32-bit size to a running total the way 32-bit hardware does, so that
// hostile sizes wrap instead of overflowing.
std::int32_t AddWrapping(std::int32_t total, std::int32_t size) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(size));
}

// Moves forward over an entry's packed data; a negative size moves nowhere.
void SkipPacked(runtime::TStream& archive, std::int32_t compressedSize) {
    if (compressedSize > 0) archive.Seek(compressedSize, runtime::SeekOrigin::Current);
}

}  // namespace

std::int64_t TArchiveCodec::FreeSpaceFor(const std::string& path) {
    int drive = 0;
    if (path.size() >= 2 && path[1] == ':') drive = runtime::UpperAscii(path[0]) - 64;
    std::int64_t result = fs_.DiskFree(drive);
    if (fs_.FileExists(path)) {
        auto existing = fs_.OpenFileStream(path, runtime::FileAccess::ReadWrite, runtime::FileShare::Read);
        if (!existing) throw runtime::EInOutError(fs_.LastError());
        result += existing->Size();
    }
    return result;
}

void TArchiveCodec::ForceDirs(std::string folder) {
    if (folder.empty()) return;
    if (folder.back() == '\\') folder.pop_back();
    if (folder.size() < 3 || fs_.DirectoryExists(folder)) return;
    std::string parent = ExtractFilePath(folder);
    // A parent equal to the folder itself (a name such as "x:") would never end.
    if (parent != folder) ForceDirs(std::move(parent));
    if (!fs_.MakeDir(folder)) throw runtime::EInOutError(fs_.LastError());
}

namespace {

// Selections of more names than this are walked entry by entry.
constexpr std::int32_t kMostIndexedNames = 64;

}  // namespace

const TArchiveCodec::TEntryIndex* TArchiveCodec::IndexFor(runtime::TStream& archive, const TArchiveHeader& header) {
    const std::uint8_t* const data = archive.FixedBytes();
    if (data == nullptr || archive.Size() < kArchiveHeaderSize) return nullptr;
    const std::int32_t size = archive.Size();
    if (entryIndex_ && entryIndex_->data == data && entryIndex_->size == size &&
        std::equal(entryIndex_->header.begin(), entryIndex_->header.end(), data)) {
        return entryIndex_.get();
    }
    // Learn the chain with a stream of its own over the same bytes, exactly as the
    // walk below reads and skips.
    auto index = std::make_unique<TEntryIndex>();
    index->data = data;
    index->size = size;
    std::copy(data, data + kArchiveHeaderSize, index->header.begin());
    runtime::TReadOnlyMemoryStream probe(data, size);
    probe.SetPosition(kArchiveHeaderSize);
    std::int32_t total = 0;
    TEntryHeader entry;
    std::string name;
    for (;;) {
        const std::int32_t at = probe.Position();
        index->position.push_back(at);
        index->total.push_back(total);
        const std::size_t j = index->position.size() - 1;
        if (!ReadEntryHeader(probe, entry, name) || total >= header.TotalSize) {
            index->last = j;
            break;
        }
        if (entry.CompressedSize < 0) {
            index->last = j;
            break;
        }
        index->names.push_back(runtime::UpperAscii(name));
        total = AddWrapping(total, entry.ExpandedSize);
        SkipPacked(probe, entry.CompressedSize);
    }
    const std::vector<std::string>& names = index->names;
    index->byName.resize(names.size());
    std::iota(index->byName.begin(), index->byName.end(), std::size_t{0});
    // Name, then archive position: no two entries compare equal, so any sort gives this
    // one order. A heap sort: n log n at most, in less code than the library's default.
    const auto before = [&names](std::size_t a, std::size_t b) {
        const int order = names[a].compare(names[b]);
        return order != 0 ? order < 0 : a < b;
    };
    std::make_heap(index->byName.begin(), index->byName.end(), before);
    std::sort_heap(index->byName.begin(), index->byName.end(), before);
    entryIndex_ = std::move(index);
    return entryIndex_.get();
}

void TArchiveCodec::ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection) {
    runtime::TStringList written;
    TArchiveHeader header;
    std::string methodId;
    ReadArchiveHeader(archive, header, methodId);
    std::int32_t total = 0;
    const TEntryIndex* index =
        selection != nullptr && selection->Count() <= kMostIndexedNames ? IndexFor(archive, header) : nullptr;
    if (index == nullptr) {
        while (ExpandNextEntry(archive, selection, header, methodId, total, written) == TEntryStep::Next) {
        }
    } else {
        // The first entry from `from` on that the selection names; the last entry when
        // none before it is named.
        const auto nextNamed = [index, selection](std::size_t from) {
            std::size_t next = index->last;
            for (std::int32_t i = 0; i < selection->Count(); ++i) {
                const std::string key = runtime::UpperAscii((*selection)[i]);
                // The first entry of that name from `from` on, if there is one.
                const auto at = std::partition_point(index->byName.begin(), index->byName.end(), [&](std::size_t e) {
                    const int order = index->names[e].compare(key);
                    return order != 0 ? order < 0 : e < from;
                });
                if (at != index->byName.end() && index->names[*at] == key) next = std::min(next, *at);
            }
            return next;
        };
        // While on the chain, the stream stands at entry j's header with the total of
        // the walk there; every entry before the next named one (or the last) is one the
        // walk would skip, so the walk can go on from there at once.
        bool onChain = true;
        std::size_t j = 0;
        for (;;) {
            if (onChain) {
                const std::size_t target = nextNamed(j);
                if (target > j) {
                    j = target;
                    archive.SetPosition(index->position[j]);
                    total = index->total[j];
                }
            }
            if (ExpandNextEntry(archive, selection, header, methodId, total, written) == TEntryStep::Stop) break;
            if (onChain) {
                ++j;
                onChain = j <= index->last && archive.Position() == index->position[j] && total == index->total[j];
            }
        }
    }
    if (selection != nullptr) *selection = std::move(written);
}

// One step of the walk: reads the entry header where the stream stands and skips or
// expands that entry.
TArchiveCodec::TEntryStep TArchiveCodec::ExpandNextEntry(runtime::TStream& archive, runtime::TStringList* selection,
                                                         const TArchiveHeader& header, const std::string& methodId,
                                                         std::int32_t& total, runtime::TStringList& written) {
    TEntryHeader entry;
    std::string name;
    if (!ReadEntryHeader(archive, entry, name)) return TEntryStep::Stop;
    if (total >= header.TotalSize) return TEntryStep::Stop;
    // An entry with a negative packed size is the last one that can be located.
    const TEntryStep afterThis = entry.CompressedSize < 0 ? TEntryStep::Stop : TEntryStep::Next;
    if (selection != nullptr && !NameInList(*selection, name)) {
        SkipPacked(archive, entry.CompressedSize);
        total = AddWrapping(total, entry.ExpandedSize);
        return afterThis;
    }
    std::string path = (!name.empty() && name[0] == '\\') ? std::move(name) : TargetPath() + name;
    if (OnCheckFile) {
        OnCheckFile(path, TCProcessMode::pmExpand);
        if (path.empty()) {
            SkipPacked(archive, entry.CompressedSize);
            return afterThis;
        }
        if (path == "*") return TEntryStep::Stop;
    }
    // A locked entry cannot be expanded without a key; refuse it before the file it
    // would replace is truncated, so that an existing file is never lost to it.
    if (entry.LockFlag > 0 && Key == 0) throw EInvalidKey();
    if (FreeSpaceFor(path) < entry.ExpandedSize) throw EInsufficientDiskSpace(path);
    if (MakeDirectories) ForceDirs(ExtractFilePath(path));
    std::unique_ptr<runtime::TFileStream> out = fs_.CreateFileStream(path);
    if (!out) {
        if (ExceptionOnFileError) throw runtime::EFCreateError(path);
        SkipPacked(archive, entry.CompressedSize);
        return afterThis;
    }
    const auto attributes = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(entry.Attributes)));
    try {
        ProcessStream(*out, archive, entry.CompressedSize, entry.ExpandedSize, entry.Checksum, entry.Method, methodId,
                      entry.LockFlag > 0);
    } catch (const EInvalidKey&) {
        out.reset();
        fs_.EraseFile(path);
        throw;
    } catch (...) {
        out.reset();
        fs_.ChangeAttributes(path, attributes);
        throw;
    }
    out->SetDosDateTime(entry.DateTime);
    out.reset();
    fs_.ChangeAttributes(path, attributes);
    written.Add(std::move(path));
    total = AddWrapping(total, entry.ExpandedSize);
    return afterThis;
}

}  // namespace codec
