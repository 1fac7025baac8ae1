// The codec component: its settings, the archive resource, the listing, the walk that
// expands entries into files, and one stream through a coder. The encoders that
// RunCodec's packing direction brings in (PackCoded) stay out of a program that never
// packs: the linker drops what nothing calls.
#include "codec/archive_codec.h"

#include "codec/errors.h"
#include "runtime/ascii.h"

namespace codec {

// Only references are kept, so the file system and the resource source must both outlive this
// object.
TArchiveCodec::TArchiveCodec(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources)
    : fs_(fileSystem), resources_(resources) {}

void TArchiveCodec::SetTargetPath(const std::string& path) {
    targetPath_ = path;
    // OutputPath joins by plain concatenation, so the separator has to be in place here: "out" is
    // stored as "out\", and "a.txt" then becomes "out\a.txt". An empty path stays empty, because a
    // lone backslash would turn relative names into rooted ones.
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

TExpansion TArchiveCodec::Expansion() const {
    TExpansion expansion;
    expansion.key = Key;
    expansion.progress = OnShowProgress;
    // The two custom handlers are handed over by address, so the returned TExpansion must not be
    // used once this component is gone.
    expansion.custom = &OnExpand;
    expansion.recognize = &OnRecognize;
    return expansion;
}

TPacking TArchiveCodec::Packing() const {
    TPacking packing;
    packing.progress = OnShowProgress;
    packing.best = BestPacking;
    packing.exact = ExactPacking;
    return packing;
}

unsigned TArchiveCodec::WriteFlags() const {
    return (MakeDirectories ? kWriteMakeFolders : 0u) | (ExceptionOnFileError ? kWriteRaiseOnCreate : 0u);
}

std::string TArchiveCodec::OutputPath(const std::string& name) const {
    // The empty test comes first so that name[0] is read only when there is a character; an empty
    // name yields the target path alone.
    return (!name.empty() && name[0] == '\\') ? name : TargetPath() + name;
}

void TArchiveCodec::MakeArchiveHeader(TArchiveHeader& header, const std::string& methodId, std::uint8_t archiveType,
                                      std::int32_t totalSize) const {
    // The codec:: qualifier is needed, since inside the class the bare name finds this member and
    // hides the free function. Only a positive Key marks the archive as locked; 0 and negative
    // values do not.
    header = codec::MakeArchiveHeader(methodId, archiveType, totalSize, Key > 0);
}

std::uint8_t TArchiveCodec::MethodFromId(const std::string& methodId) const {
    return codec::MethodFromId(methodId, Expansion());
}

void TArchiveCodec::ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId) const {
    codec::ReadArchiveHeader(archive, header, methodId, Key > 0);
    // A stream shorter than a header leaves methodId as three NULs, which match no row of
    // kMethods, so the id is looked up only when one was really read.
    if (archive.Size() >= kArchiveHeaderSize) MethodFromId(methodId);
}

bool TArchiveCodec::ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name) const {
    return codec::ReadEntryHeader(archive, header, name);
}

std::unique_ptr<runtime::TStream> TArchiveCodec::OpenArchiveResource(const std::string& resourceName,
                                                                     const std::string& libraryFileName) {
    runtime::ResourceResult found = resources_.Open("ARCHIVE", resourceName, libraryFileName);
    switch (found.status) {
    case runtime::ResourceStatus::Ok: return std::move(found.stream);
    case runtime::ResourceStatus::LibraryNotLoaded: throw ELibraryNotLoaded(libraryFileName);
    // NotFound leaves the switch for the throw below, which also catches any status without a
    // case, so the function cannot end without a result.
    case runtime::ResourceStatus::NotFound: break;
    }
    throw runtime::EResNotFound(resourceName);
}

void TArchiveCodec::ScanArchive(runtime::TStream& archive, runtime::TStringList& list) {
    // Below 21 + 25 = 46 bytes no entry fits. Returning before the reader is built means the
    // header of such a stream is not checked: 30 bytes with a wrong signature list nothing and
    // raise no error.
    if (archive.Size() < kSmallestArchiveWithEntry) return;
    TArchiveReader reader(archive, Expansion());
    // The loop binds to a data member of the returned catalogue, which keeps the whole temporary
    // alive until the loop ends.
    for (const TArchiveEntry& entry : ReadCatalogue(reader).entries) {
        auto info = std::make_unique<TPackedFileInfo>();
        info->DateTime = entry.header.DateTime;
        info->Attributes = entry.header.Attributes;
        info->ExpandedSize = entry.header.ExpandedSize;
        info->CompressedSize = entry.header.CompressedSize;
        info->Method = entry.header.Method;
        info->Checksum = entry.header.Checksum;
        info->HeaderPosition = entry.headerPosition;
        info->Locked = entry.Locked();
        list.AddObject(entry.name, std::move(info));
    }
}

void TArchiveCodec::ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection) {
    // The paths are gathered apart from the selection, which is still being searched for every
    // entry. An exception in the walk therefore leaves the caller's selection as it was.
    runtime::TStringList written;
    TArchiveReader reader(archive, Expansion());
    TEntryWriter writer(fs_, WriteFlags());
    // Once the total is reached, empty entries are still expanded: the first entry that
    // holds something ends the walk. An entry with a negative packed size is the last one
    // that can be located.
    while (reader.Next() && !reader.EndsWalk()) {
        const TArchiveEntry& entry = reader.Entry();
        const bool last = entry.IsLast();
        // A null selection means every entry, while an empty list matches none and is still empty
        // at the end.
        if (selection != nullptr && !NameInList(*selection, entry.name)) {
            // Next reads wherever the stream stands, so the packed data must be passed over. The
            // entry is still counted, so that the running total reaches TotalSize at the same
            // place as in a walk without a selection.
            reader.SkipData();
            reader.Count();
            if (last) break;
            continue;
        }
        std::string path = OutputPath(entry.name);
        bool skip = false;
        if (OnCheckFile) {
            OnCheckFile(path, TCProcessMode::pmExpand);
            // Ending here still runs the line after the loop, so the selection receives the paths
            // written so far.
            if (path == "*") break;
            skip = path.empty();
        }
        // An emptied path short-circuits the test and never reaches the writer. SkipData seeks
        // from the entry's recorded data position, so it works wherever the stream was left.
        if (skip || writer.Write(reader, entry, path) == TEntryWriter::TResult::Skipped) {
            reader.SkipData();
        } else {
            // The path is moved away only after Write has used it. No seek follows: the next
            // header is read where the expansion stopped.
            written.Add(std::move(path));
            reader.Count();
        }
        if (last) break;
    }
    if (selection != nullptr) *selection = std::move(written);
}

void TArchiveCodec::ProcessStream(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                                  std::int32_t destSize, std::uint32_t checksum, std::uint8_t method,
                                  const std::string& methodId, bool locked) {
    // Nothing is repositioned here, so the caller places both streams first. ElapsedTime is passed
    // by address to be filled in.
    ExpandData(dest, source, sourceSize, destSize, checksum, method, methodId, locked, Expansion(), &ElapsedTime);
}

void TArchiveCodec::RunCodec(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize,
                             std::int32_t destSize, std::uint8_t method, std::uint32_t& checksum,
                             TCodecDirection direction, bool* pastEnd) {
    // In both directions checksum is purely a result: its incoming value is not read, and
    // comparing it is left to the caller. Key is not passed on either way. When packing, destSize
    // is ignored and pastEnd is left untouched.
    if (direction == TCodecDirection::Expand) {
        checksum = ExpandCoded(dest, source, sourceSize, destSize, method, OnShowProgress, pastEnd);
        return;
    }
    checksum = PackCoded(dest, source, sourceSize, method, Packing());
}

bool NameInList(const runtime::TStringList& list, const std::string& name) {
    // A linear search, repeated by ExpandEntries for each entry it meets, so its cost grows with
    // entries times selected names.
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (runtime::SameTextAscii(list[i], name)) return true;
    return false;
}

}  // namespace codec
