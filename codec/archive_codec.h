// TArchiveCodec: the codec component. It opens an archive embedded as a resource,
// reads and checks its header, lists its entries, expands entries into files and
// runs one entry's packed data through a coder. Files are reached only through the
// file-system seam; the application sees progress, output paths and custom methods
// through the component's events.
//
// Every ScanArchive and ExpandEntries call reads the stream from its start, through a
// TArchiveReader (archive_reader.h). The one thing kept between calls is where the
// entries of the archive that OpenArchiveResource opened start (see ExpandEntries),
// which changes no result.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/archive_format.h"
#include "codec/archive_reader.h"
#include "codec/codec_io.h"
#include "runtime/file_system.h"
#include "runtime/resources.h"
#include "runtime/stream.h"
#include "runtime/string_list.h"

namespace codec {

// What the component is doing when it asks about an output path.
enum class TCProcessMode { pmNone = 0, pmExpand = 1 };

enum class TCodecDirection { Expand, Compress };

using TCompressEvent = std::function<void(runtime::TStream& dest, runtime::TStream& source, std::string& CompressID,
                                          std::int32_t& Outputsize, std::int32_t& checksum)>;
// A custom expander: reads Sourcesize packed bytes from source, writes the expanded
// bytes to dest and sets checksum to the sum of the bytes it wrote.
using TExpandEvent = std::function<void(runtime::TStream& dest, runtime::TStream& source, std::int32_t Sourcesize,
                                        std::int32_t Destsize, const std::string& CompressID, std::int32_t& checksum)>;
// Sees each output path before an entry is expanded: may change it, empty it (skip the
// entry) or set it to "*" (end the expansion).
using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;

class TArchiveCodec {
public:
    TArchiveCodec(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources);
    TArchiveCodec(const TArchiveCodec&) = delete;
    TArchiveCodec& operator=(const TArchiveCodec&) = delete;
    ~TArchiveCodec();

    // Settings and events.
    std::int32_t ElapsedTime = 0;  // milliseconds taken by the last ProcessStream
    TCompressEvent OnCompress;
    TExpandEvent OnExpand;
    TRecognizeEvent OnRecognize;
    TFilenameCheckEvent OnCheckFile;
    TShowProgressEvent OnShowProgress;
    bool MakeDirectories = false;
    std::int32_t Key = 0;
    bool ExceptionOnFileError = false;
    // Packing with LZH (the compress direction of RunCodec) chooses its matches better
    // (LzhCompressBest) for a smaller stream that every decoder reads.
    bool BestPacking = false;
    // Packing with LZH writes the format's standard encoder's stream, bit for bit
    // (LzhCompressExact); BestPacking goes first. With neither, LzhCompress packs.
    bool ExactPacking = false;
    const std::string& TargetPath() const { return targetPath_; }
    // Stores the folder with one trailing backslash added when missing; empty stays empty.
    void SetTargetPath(const std::string& path);

    // Callers' operations.
    std::unique_ptr<runtime::TStream> OpenArchiveResource(const std::string& resourceName,
                                                          const std::string& libraryFileName);
    // Appends one line per entry (its name as stored, with its TPackedFileInfo attached).
    void ScanArchive(runtime::TStream& archive, runtime::TStringList& list);
    // Expands all entries, or those named in the selection (letter case ignored); on a
    // normal end the selection is replaced by the paths written.
    //
    // Each call reads and checks the archive header and then walks the entries from the
    // first. For the stream that OpenArchiveResource returned, while it lives, the
    // component remembers where each entry starts and the running total there (learned
    // on the first call with a selection), and moves straight to the next entry that
    // the selection names; the entries it passes over are ones the walk would only
    // have skipped, so every result is that of the full walk, at a cost that does not
    // grow with the entries before. The resource's bytes never change while its stream
    // lives, and the remembered positions end with the stream, so they always belong
    // to the archive at hand.
    void ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection);

    // The steps behind them.
    void MakeArchiveHeader(TArchiveHeader& header, const std::string& methodId, std::uint8_t archiveType,
                           std::int32_t totalSize) const;
    std::uint8_t MethodFromId(const std::string& methodId) const;
    void ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId) const;
    bool ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name) const;
    void ProcessStream(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                       std::uint32_t checksum, std::uint8_t method, const std::string& methodId, bool locked);
    void RunCodec(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                  std::uint8_t method, std::uint32_t& checksum, TCodecDirection direction);
    std::int64_t FreeSpaceFor(const std::string& path);
    // Makes a folder and every missing one above it, top down; a drive's root ("x:", "x:\\")
    // and an empty name make nothing. A folder that cannot be made raises the platform's
    // error.
    void ForceDirs(std::string folder);

    runtime::IFileSystem& FileSystem() { return fs_; }

private:
    class TArchiveResourceStream;
    // Where a walk that selects nothing finds each entry of the opened archive: entry j's
    // header position and the running total there, up to the entry where that walk ends
    // (the first that is not empty once the total has reached TotalSize, the one with a
    // negative packed size, or, when the stream ends first, the place where the failing
    // read starts).
    struct TEntryCache {
        struct TPlace {
            std::int32_t position;
            std::int32_t total;
        };
        std::vector<TPlace> places;
        std::vector<std::string> names;     // of the entries before the last place, ASCII upper case
        std::vector<std::size_t> byName;    // those entries ordered by name, then by place
        // The first entry from `from` on that the selection names, else the last place.
        std::size_t NextNamed(std::size_t from, const runtime::TStringList& selection) const;
    };
    enum class TEntryStep { Next, Stop };
    // Wraps a resource's stream as the opened archive; forgets the one opened before.
    std::unique_ptr<runtime::TStream> Adopt(std::unique_ptr<runtime::TStream> resource);
    // Forgets the opened stream and what was learned of it.
    void Forget();
    // What was learned of the opened archive, learned now when not yet; null for any
    // other stream. The caller gives it back (cache_) when done.
    std::unique_ptr<TEntryCache> TakeCache(runtime::TStream& archive, TArchiveReader& reader);
    // `opened`: the walk is over the opened archive, whose free-space figures it keeps.
    TEntryStep ExpandEntry(TArchiveReader& reader, runtime::TStringList* selection, runtime::TStringList& written,
                           bool opened);
    // Whether the disk has room for `size` bytes at `path`, the file there counting as
    // free, as FreeSpaceFor tells it and raising what it raises. With `opened`, the drive's
    // free space is asked of the system once and then counted down by what is written
    // (FreeSpaceFigure); it is asked again only when that figure falls short, so that a
    // refusal always rests on the system's answer.
    bool RoomFor(const std::string& path, std::int64_t size, bool opened);
    // The running figure of the path's drive for the opened archive, or null.
    std::optional<std::int64_t>* FreeSpaceFigure(const std::string& path);

    runtime::IFileSystem& fs_;
    runtime::IResourceSource& resources_;
    std::string targetPath_;
    // The stream OpenArchiveResource returned last, while it lives (it tells the
    // component when it ends), and what ExpandEntries learned of its entries.
    TArchiveResourceStream* opened_ = nullptr;
    std::unique_ptr<TEntryCache> cache_;
    // While the opened archive is expanded: each drive's free space (by drive number, 0
    // the current drive) as the system last told it, less what was written since.
    std::array<std::optional<std::int64_t>, 27> freeSpace_;
};

// True when a string of the list equals the name, ASCII letters compared without case.
bool NameInList(const runtime::TStringList& list, const std::string& name);

// The folder part of a path: everything up to and including its last backslash or colon.
std::string ExtractFilePath(const std::string& path);

}  // namespace codec
