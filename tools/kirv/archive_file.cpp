#include "tools/kirv/archive_file.h"

#include "codec/errors.h"
#include "runtime/exception.h"

namespace kirv {

TOpenedArchive OpenArchive(codec::TArchiveCodec& codec, const std::string& path) {
    TOpenedArchive archive;
    archive.stream =
        codec.FileSystem().OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
    if (!archive.stream) throw runtime::EFOpenError(path);
    archive.size = archive.stream->Size();
    if (archive.size < codec::kArchiveHeaderSize) throw codec::EInvalidHeader();
    codec.ReadArchiveHeader(*archive.stream, archive.header, archive.methodId);
    runtime::TStringList list;
    codec.ScanArchive(*archive.stream, list);
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        auto info = std::dynamic_pointer_cast<codec::TPackedFileInfo>(list.Objects(i));
        archive.entries.push_back({list[i], std::move(info)});
    }
    return archive;
}

std::int32_t PackedDataPosition(const TCatalogueEntry& entry) {
    return entry.info->HeaderPosition + codec::kEntryHeaderSize + static_cast<std::int32_t>(entry.name.size());
}

std::vector<TProblem> StructureProblems(const TOpenedArchive& archive) {
    std::vector<TProblem> problems;
    std::int64_t end = codec::kArchiveHeaderSize;
    std::int64_t total = 0;
    bool located = true;
    for (const TCatalogueEntry& e : archive.entries) {
        total += e.info->ExpandedSize;
        if (e.info->CompressedSize < 0) {
            problems.push_back({e.name, "negative packed size; no entry after it can be found"});
            located = false;
            break;
        }
        end = static_cast<std::int64_t>(PackedDataPosition(e)) + e.info->CompressedSize;
        if (end > archive.size) problems.push_back({e.name, "packed data runs past the end of the archive"});
    }
    if (located && end < archive.size)
        problems.push_back({"", std::to_string(archive.size - end) +
                                    " bytes after the last readable entry belong to no entry"
                                    " (damaged or cut-off entry header)"});
    if (total != archive.header.TotalSize)
        problems.push_back({"", "the entries' sizes do not add up to the archive's total size"
                                " (entries missing or damaged)"});
    return problems;
}

void CheckStoredEntry(const codec::TPackedFileInfo& info, std::uint32_t sum, std::int32_t key) {
    if (sum == info.Checksum) return;
    if (!info.Locked) throw codec::EBadChecksum();
    if (sum + static_cast<std::uint32_t>(key) != info.Checksum) throw codec::EInvalidKey();
}

const char* UnexpandableReason(const codec::TPackedFileInfo& info) {
    if (info.CompressedSize < 0 || info.ExpandedSize < 0) return "its header gives a negative size (damaged entry)";
    if (info.Method == codec::kMethodCustom) return "its method is custom (CUS), which only its own application can expand";
    if (info.Method > codec::kMethodCustom) return "its method number is none of the archive format's (0-3)";
    return nullptr;
}

std::string MethodName(std::uint8_t method) {
    switch (method) {
    case codec::kMethodStored: return codec::kIdStored;
    case codec::kMethodRle: return codec::kIdRle;
    case codec::kMethodLzh: return codec::kIdLzh;
    case codec::kMethodCustom: return codec::kIdCustom;
    default: return "#" + std::to_string(method);
    }
}

}  // namespace kirv
