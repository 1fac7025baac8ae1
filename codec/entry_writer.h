// TEntryWriter: the one step from an archive entry to a file. Every program that writes
// entries to disk writes them through it; what differs between them is its policy,
// chosen by flags (and, for the flags that need them, the options beside) when it is
// made. The setup writes in place; kirv writes beside and renames, and refuses links.
//
// Write(reader, entry, path), writing in place, in this order:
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
// With kWriteDigest, Digest() tells afterwards, also when Write raised, whether the file
// was created (step 4) and the CRC-32 and count of the bytes written into it, summed as
// they went out: what a record of the installation keeps, without reading the file again.
// The reader's stream is then wherever the entry's method stopped reading; where to
// read next is the caller's choice.
//
// Writing beside and renaming (kWriteBesideAndRename) has steps of its own: Begin, Create
// and TPendingFile::Finish, which Place runs in one; Write always writes in place. Every
// file is written under a temporary name beside its final path and renamed over that path
// only once it has checked out, so a failing entry never leaves a half-written file under
// a good name, and the file it would replace stays as it was (its room does not count as
// free). Every failure raises.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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
    // Written under a temporary name beside the final path, renamed once checked out
    // (see above). The temporary file is created exclusively: a name that something took
    // meanwhile, a planted link included, is passed over, never opened.
    kWriteBesideAndRename = 1u << 5,
    // No symbolic link or junction below the base folder is followed or replaced: one in
    // an entry's path or at its name raises ELinkInTheWay. The base folder itself may be
    // a link: the user chose it. Folders below it are opened one level at a time, each
    // relative to the one above and never through a link (made first where missing), and
    // the files are created, renamed and erased relative to their folder's handle: a folder
    // swapped for a link meanwhile leads nowhere. The handles are kept for the entries
    // that follow, so that a folder is looked at once, not once per file.
    kWriteRefuseLinks = 1u << 6,
    // Write sums up the bytes it writes into the file (TWriteDigest), see above.
    kWriteDigest = 1u << 7,
};

// What the last Write put into its file (kWriteDigest).
struct TWriteDigest {
    bool created = false;     // the file was created
    std::uint32_t crc = 0;    // CRC-32 of the bytes written into it
    std::int64_t size = 0;    // how many
};

// How a TEntryWriter is set up: its flags and what some of them need.
struct TEntryWriterOptions {
    unsigned flags = 0;
    // kWriteRefuseLinks: the folder every path lies below, ending in a backslash; with
    // kWriteMakeFolders it is made first (ForceDirs).
    std::string base;
    // kWriteBesideAndRename: the start of each temporary file's name, in the folder of
    // its final path (a counter and ".tmp" follow): short, so that a long final name
    // does not make it too long.
    std::string temporaryStem;
    // kWriteBesideAndRename: called with each temporary file's folder and name before the
    // file is created; what it returns is held until that name is given up (the file put
    // in place, erased, or not created after all): a note that removes the file should
    // the process be interrupted meanwhile, say.
    std::function<std::shared_ptr<void>(const runtime::TFolder& folder, const std::string& name)> watchTemporary;
};

// Puts an entry's bytes into its file (expanding them, or writing bytes expanded
// elsewhere) and raises what expanding them raised.
using TWriteBytes = std::function<void(runtime::TFileStream& file)>;

class TPendingFile;

class TEntryWriter {
public:
    enum class TResult { Written, Skipped };

    TEntryWriter(runtime::IFileSystem& fileSystem, unsigned flags) : fs_(fileSystem) { options_.flags = flags; }
    TEntryWriter(runtime::IFileSystem& fileSystem, TEntryWriterOptions options)
        : fs_(fileSystem), options_(std::move(options)) {}
    TEntryWriter(const TEntryWriter&) = delete;
    TEntryWriter& operator=(const TEntryWriter&) = delete;

    // Writes the entry, read by `reader`, as the file at `path`, in place (see above).
    TResult Write(TArchiveReader& reader, const TArchiveEntry& entry, const std::string& path);
    // What the last Write wrote (kWriteDigest; else only whether it created the file).
    const TWriteDigest& Digest() const { return digest_; }

    // kWriteBesideAndRename, one step at a time, so that another thread may write a file's
    // bytes while this one begins the next entry (Begin and Create run on one thread).
    // Begin: the links on the path, the room on the disk less `pending` (the bytes that
    // files begun earlier still have to write) and the folders; a locked entry is the
    // caller's to refuse first. Create: the temporary file beside `path`.
    void Begin(const TArchiveEntry& entry, const std::string& path, std::int64_t pending);
    std::unique_ptr<TPendingFile> Create(const std::string& path);
    // Begin, Create and Finish in one, on this thread.
    void Place(const TArchiveEntry& entry, const std::string& path, const TWriteBytes& write);

private:
    friend class TPendingFile;

    bool RoomFor(const std::string& path, std::int64_t size);
    // The running figure of the path's drive (kWriteCountFreeSpace), or null.
    std::optional<std::int64_t>* FreeSpaceFigure(const std::string& path);
    // kWriteRefuseLinks: the folder (a path ending in a backslash, the base or below it)
    // opened from the base one level at a time, no level a link (ELinkInTheWay); with
    // `make` the missing levels are made, else null when one is missing. Kept for the
    // calls that follow.
    std::shared_ptr<runtime::TFolder> FolderAt(const std::string& folder, bool make);
    // The folder that a file of that path is created in.
    std::shared_ptr<runtime::TFolder> FolderOf(const std::string& path, bool make);
    bool Has(unsigned flag) const { return (options_.flags & flag) != 0; }

    runtime::IFileSystem& fs_;
    TEntryWriterOptions options_;
    // Each drive's free space (by drive number, 0 the current drive) as the system last
    // told it, less what was written since.
    std::array<std::optional<std::int64_t>, 27> freeSpace_;
    unsigned temporaries_ = 0;  // of the temporary names
    TWriteDigest digest_;
    // FolderAt's folders, by path, made on first use with their deleter: a writer that
    // never opens one (the setup's) carries none of their code.
    struct TFolders;
    std::unique_ptr<TFolders, void (*)(TFolders*)> folders_{nullptr, nullptr};
};

// An entry's file under its temporary name beside its final path, from its creation
// until it is put in place; removed on every other way out.
class TPendingFile {
public:
    // The names are in `folder`; `watch` is what TEntryWriterOptions::watchTemporary gave.
    TPendingFile(const TEntryWriter& writer, std::shared_ptr<runtime::TFolder> folder, std::string final,
                 std::string temporary, std::shared_ptr<void> watch, std::unique_ptr<runtime::TFileStream> file);
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;
    ~TPendingFile();

    // Writes the file (`write`), gives it the entry's date and attributes and puts it in
    // place; raises on every failure, the file removed. `fs` is the calling thread's
    // object for the writer's file system.
    void Finish(runtime::IFileSystem& fs, const TArchiveEntry& entry, const TWriteBytes& write);

private:
    void Drop();

    runtime::IFileSystem* fs_;
    const std::shared_ptr<runtime::TFolder> folder_;
    const std::string final_;
    std::string temporary_;  // empty once the file is in place
    std::shared_ptr<void> watch_;
    std::unique_ptr<runtime::TFileStream> file_;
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
