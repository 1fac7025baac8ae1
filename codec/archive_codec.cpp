// The component's settings, the method ids, and the reading side of an archive:
// the embedded resource, the archive header, the entry headers and the catalogue.
#include "codec/archive_codec.h"

#include <cstring>

#include "codec/errors.h"
#include "runtime/ascii.h"

namespace codec {

TArchiveCodec::TArchiveCodec(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources)
    : fs_(fileSystem), resources_(resources) {}

void TArchiveCodec::SetTargetPath(const std::string& path) {
    targetPath_ = path;
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

void TArchiveCodec::MakeArchiveHeader(TArchiveHeader& header, const std::string& methodId, std::uint8_t archiveType,
                                      std::int32_t totalSize) const {
    header.Signature = kSignature;
    for (std::size_t i = 0; i < 3; ++i) header.MethodId[i] = i < methodId.size() ? methodId[i] : '\0';
    header.TotalSize = totalSize;
    header.ArchiveType = archiveType;
    header.Reserved = 0;
    header.LockFlag = Key > 0 ? 1 : 0;
}

std::uint8_t TArchiveCodec::MethodFromId(const std::string& methodId) const {
    const int known = MethodNumberById(methodId);
    if (known == kMethodRle || known == kMethodLzh) return static_cast<std::uint8_t>(known);
    if (OnExpand) {
        if (known == kMethodCustom) return kMethodCustom;
        if (OnRecognize) {
            bool recognized = false;
            OnRecognize(methodId, recognized);
            if (recognized) return kMethodCustom;
        }
    }
    if (known != kMethodStored) throw EUnrecognizedCompressionMethod();
    return kMethodStored;
}

std::unique_ptr<runtime::TStream> TArchiveCodec::OpenArchiveResource(const std::string& resourceName,
                                                                     const std::string& libraryFileName) {
    runtime::ResourceResult found = resources_.Open("ARCHIVE", resourceName, libraryFileName);
    switch (found.status) {
    case runtime::ResourceStatus::Ok: return Adopt(std::move(found.stream));
    case runtime::ResourceStatus::LibraryNotLoaded: throw ELibraryNotLoaded(libraryFileName);
    case runtime::ResourceStatus::NotFound: break;
    }
    throw runtime::EResNotFound(resourceName);
}

void TArchiveCodec::ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId) const {
    methodId.assign(3, '\0');
    archive.SetPosition(0);
    if (archive.Size() < kArchiveHeaderSize) {
        MakeArchiveHeader(header, methodId, caMulti, 0);
        return;
    }
    std::uint8_t bytes[kArchiveHeaderSize];
    archive.ReadBuffer(bytes, kArchiveHeaderSize);
    header = DecodeArchiveHeader(bytes);
    if (header.Signature != kSignature) throw EInvalidHeader();
    if (header.ArchiveType != caMulti) throw EInvalidHeaderArchiveType();
    methodId.assign(header.MethodId.data(), 3);
    MethodFromId(methodId);
}

bool TArchiveCodec::ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name) const {
    std::uint8_t bytes[kEntryHeaderSize];
    std::int32_t got = 0;
    while (got < kEntryHeaderSize) {
        const std::int32_t n = archive.Read(bytes + got, kEntryHeaderSize - got);
        if (n <= 0) return false;
        got += n;
    }
    header = DecodeEntryHeader(bytes);
    if (header.NameLength < 0) return false;
    name.assign(static_cast<std::size_t>(header.NameLength), '\0');
    std::int32_t read = 0;
    while (read < header.NameLength) {
        const std::int32_t n = archive.Read(name.data() + read, header.NameLength - read);
        if (n <= 0) return false;
        read += n;
    }
    return true;
}

void TArchiveCodec::ScanArchive(runtime::TStream& archive, runtime::TStringList& list) {
    if (archive.Size() < kSmallestArchiveWithEntry) return;
    TArchiveReader reader(*this, archive);
    while (reader.Next()) {
        const TArchiveEntry& entry = reader.Entry();
        // Handed to the list, which shares it from then on. Not make_shared: without
        // type information (the setup's build) its counted block compares deleter types
        // through the library's shared-pointer module, which would come along whole
        // (its cost: docs/performance.md, "The setup's size").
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
        // No entry after one with a negative size can be located; seeking back would
        // list entries again.
        if (entry.IsLast()) break;
        reader.SkipData();
    }
}

bool NameInList(const runtime::TStringList& list, const std::string& name) {
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (runtime::SameTextAscii(list[i], name)) return true;
    return false;
}

std::string ExtractFilePath(const std::string& path) {
    const auto cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace codec
