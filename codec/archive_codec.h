// TArchiveCodec: the codec component. It opens an archive embedded as a resource,
// reads and checks its header, lists its entries, expands entries into files and
// runs one entry's packed data through a coder. Files are reached only through the
// file-system seam; the application sees progress, output paths and custom methods
// through the component's events.
//
// Every ScanArchive and ExpandEntries call reads the stream from its start. The one
// thing kept between calls is where the entries of an archive in read-only memory
// start (see ExpandEntries), which changes no result.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/archive_format.h"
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
    // (LzhCompressBest) for a smaller stream that every decoder reads; off, it is the
    // format's standard encoder, bit for bit.
    bool BestPacking = false;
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
    // first. For an archive in read-only memory (a TReadOnlyMemoryStream, such as an
    // embedded resource) the component remembers, per archive (its bytes' address, its
    // size and its header), where each entry starts and the running total there, and
    // with a selection moves straight to the next entry that the selection names; the
    // entries it passes over are ones the walk would only have skipped, so every result
    // is that of the full walk, at a cost that no longer grows with the entries before.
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
    void ForceDirs(std::string folder);

    runtime::IFileSystem& FileSystem() { return fs_; }

private:
    // Where each entry of an archive in read-only memory starts, learned once so that
    // expanding entries one at a time does not walk all earlier entries every time: the
    // chain of entries that a walk skipping every entry passes, from the first entry up
    // to the one where such a walk ends.
    struct TEntryIndex {
        // The archive it belongs to. The bytes of a TReadOnlyMemoryStream do not change
        // while it exists; address, size and header together tell one archive from another.
        const std::uint8_t* data = nullptr;
        std::int32_t size = 0;
        std::array<std::uint8_t, kArchiveHeaderSize> header{};

        std::vector<std::int32_t> position;  // where entry j's header starts
        std::vector<std::int32_t> total;     // the running total when entry j's header has been read
        // The entry at which a walk that selects nothing ends: the first whose running
        // total has reached TotalSize, or the last one (a negative packed size), or, when
        // the stream ends first, the index one past the entries (position[last] is where
        // the failing read starts).
        std::size_t last = 0;
        // The name of each entry before `last`, ASCII letters folded to upper case.
        std::vector<std::string> names;
        // Those entries ordered by name, so that the entries of one name lie together,
        // and within one name in archive order.
        std::vector<std::size_t> byName;
    };
    enum class TEntryStep { Next, Stop };
    const TEntryIndex* IndexFor(runtime::TStream& archive, const TArchiveHeader& header);
    TEntryStep ExpandNextEntry(runtime::TStream& archive, runtime::TStringList* selection, const TArchiveHeader& header,
                               const std::string& methodId, std::int32_t& total, runtime::TStringList& written);

    runtime::IFileSystem& fs_;
    runtime::IResourceSource& resources_;
    std::string targetPath_;
    std::unique_ptr<TEntryIndex> entryIndex_;
};

// True when a string of the list equals the name, ASCII letters compared without case.
bool NameInList(const runtime::TStringList& list, const std::string& name);

// The folder part of a path: everything up to and including its last backslash or colon.
std::string ExtractFilePath(const std::string& path);

}  // namespace codec
