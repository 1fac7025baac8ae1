// TEntryWriter: the one step from an archive entry to a file. Every program that writes
// entries to disk writes them through it; what differs between them is its policy,
// chosen by flags when it is made.
//
// Write(reader, entry, path), in this order:
// 1. A locked entry without a key raises EInvalidKey: nothing is touched, not even the
//    file it would replace.
// 2. Room: the drive's free space, the file at the path counting as free
//    (FreeSpaceFor), must hold the entry's ExpandedSize; else EInsufficientDiskSpace.
// 3. With kWriteMakeFolders, the path's missing folders are made (ForceDirs).
// 4. The file is created (replacing one of that name). When it cannot be: with
//    kWriteRaiseOnCreate EFCreateError, else Skipped, with nothing written and the
//    reader's stream where it was.
// 5. The reader expands the entry into it from the entry's data position. EInvalidKey
//    deletes the new file; any other error leaves it as far as it was written, closed
//    and with the entry's attributes, and propagates.
// 6. With kWriteWholeSizes, the file must hold exactly the entry's ExpandedSize bytes:
//    else EBadChecksum, the file left as for any other error of step 5.
// 7. The file gets the entry's date (a failure is ignored), is closed and gets the
//    entry's attributes (likewise).
// The reader's stream is then wherever the entry's method stopped reading; where to
// read next is the caller's choice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/archive_reader.h"
#include "runtime/file_system.h"

namespace codec {

// The policy of a TEntryWriter, combined with |.
enum TEntryWriteFlags : unsigned {
    kWriteMakeFolders = 1u << 0,    // missing folders of a path are made, top down
    kWriteRaiseOnCreate = 1u << 1,  // a file that cannot be created raises; else the entry is skipped
    // The drive's free space is asked once and then counted down by what is written,
    // asked again only when that figure falls short, so that a refusal always rests on
    // the system's answer. For a writer that alone writes to its drives meanwhile.
    kWriteCountFreeSpace = 1u << 2,
    // Every file is one the system makes new: the caller moved or erased what was at the
    // path, and a file it could not remove (read-only, in use) cannot be created either.
    // A new file has the archive attribute and no other, so an entry with just that
    // needs no attribute call.
    kWriteFreshFiles = 1u << 3,
    // A file must hold what the entry's header says it holds. Its method yields another
    // count when the archive is damaged: a method number beyond the four, or custom with
    // no expander (both write nothing), stored data whose two sizes differ, a decoder
    // that stopped short or ran past its count. The checksum alone misses these where
    // it happens to match (a checksum of 0 for nothing written).
    kWriteWholeSizes = 1u << 4,
};

class TEntryWriter {
public:
    enum class TResult { Written, Skipped };

    TEntryWriter(runtime::IFileSystem& fileSystem, unsigned flags) : fs_(fileSystem), flags_(flags) {}
    TEntryWriter(const TEntryWriter&) = delete;
    TEntryWriter& operator=(const TEntryWriter&) = delete;

    // Writes the entry, read by `reader`, as the file at `path` (see above).
    TResult Write(TArchiveReader& reader, const TArchiveEntry& entry, const std::string& path);

private:
    bool RoomFor(const std::string& path, std::int64_t size);
    // The running figure of the path's drive (kWriteCountFreeSpace), or null.
    std::optional<std::int64_t>* FreeSpaceFigure(const std::string& path);

    runtime::IFileSystem& fs_;
    unsigned flags_;
    // Each drive's free space (by drive number, 0 the current drive) as the system last
    // told it, less what was written since.
    std::array<std::optional<std::int64_t>, 27> freeSpace_;
};

// The free bytes on the path's drive (-1 when unknown) plus the size of the file at the
// path, which writing there replaces. An existing file that cannot be opened for reading
// and writing raises the platform's error (a read-only or running file stops here).
std::int64_t FreeSpaceFor(runtime::IFileSystem& fs, const std::string& path);

// Makes a folder and every missing one above it, top down; a drive's root ("x:", "x:\\")
// and an empty name make nothing. A folder that cannot be made raises the platform's
// error.
void ForceDirs(runtime::IFileSystem& fs, std::string folder);

// The folder part of a path: everything up to and including its last backslash or colon.
std::string ExtractFilePath(const std::string& path);

}  // namespace codec
