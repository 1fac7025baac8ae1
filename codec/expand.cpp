// Expanding entries to files: output paths, free space, folders, the file itself,
// and the entry's date and attributes.
#include <cctype>

#include "codec/archive_codec.h"
#include "codec/errors.h"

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
    std::string upper = path;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int drive = 0;
    if (upper.size() >= 2 && upper[1] == ':') drive = upper[0] - 64;
    std::int64_t result = fs_.DiskFree(drive);
    if (fs_.FileExists(path)) {
        auto existing = fs_.OpenFileStream(path, runtime::FileAccess::ReadWrite, runtime::FileShare::Read);
        if (!existing) throw runtime::EInOutError(fs_.LastError());
        result += existing->Size();
    }
    return result;
}

void TArchiveCodec::ForceDirs(const std::string& folder) {
    if (folder.empty()) return;
    std::string dir = folder;
    if (dir.back() == '\\') dir.pop_back();
    if (dir.size() < 3 || fs_.DirectoryExists(dir)) return;
    const std::string parent = ExtractFilePath(dir);
    // A parent equal to the folder itself (a name such as "x:") would never end.
    if (parent != dir) ForceDirs(parent);
    if (!fs_.MakeDir(dir)) throw runtime::EInOutError(fs_.LastError());
}

void TArchiveCodec::ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection) {
    runtime::TStringList written;
    TArchiveHeader header;
    std::string methodId;
    ReadArchiveHeader(archive, header, methodId);
    std::int32_t total = 0;
    TEntryHeader entry;
    std::string name;
    while (ReadEntryHeader(archive, entry, name)) {
        if (total >= header.TotalSize) break;
        // An entry with a negative packed size is the last one that can be located.
        const bool lastLocatable = entry.CompressedSize < 0;
        if (selection != nullptr && !NameInList(*selection, name)) {
            SkipPacked(archive, entry.CompressedSize);
            total = AddWrapping(total, entry.ExpandedSize);
            if (lastLocatable) break;
            continue;
        }
        std::string path = (!name.empty() && name[0] == '\\') ? name : TargetPath() + name;
        if (OnCheckFile) {
            OnCheckFile(path, TCProcessMode::pmExpand);
            if (path.empty()) {
                SkipPacked(archive, entry.CompressedSize);
                if (lastLocatable) break;
                continue;
            }
            if (path == "*") break;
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
            if (lastLocatable) break;
            continue;
        }
        const auto attributes = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(entry.Attributes)));
        try {
            ProcessStream(*out, archive, entry.CompressedSize, entry.ExpandedSize, entry.Checksum, entry.Method,
                          methodId, entry.LockFlag > 0);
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
        written.Add(path);
        out.reset();
        fs_.ChangeAttributes(path, attributes);
        total = AddWrapping(total, entry.ExpandedSize);
        if (lastLocatable) break;
    }
    if (selection != nullptr) selection->AssignStrings(written);
}

}  // namespace codec
