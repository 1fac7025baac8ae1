// TArchiveCodec: the codec component, a facade over the archive's reader
// (archive_reader.h), the entry writer (entry_writer.h) and the stream codec driver
// (driver.h). It holds the settings and the events through which the application sees
// progress, output paths and custom methods, opens an archive embedded as a resource,
// lists an archive, expands entries into files and runs one stream through a coder.
// Files are reached only through the file-system seam.
//
// Nothing is kept between calls: every ScanArchive and ExpandEntries call reads the
// stream from its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "codec/archive_format.h"
#include "codec/archive_reader.h"
#include "codec/codec_io.h"
#include "codec/driver.h"
#include "codec/entry_writer.h"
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
// Sees each output path before an entry is expanded: may change it, empty it (skip the
// entry) or set it to "*" (end the expansion).
using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;

class TArchiveCodec {
public:
    TArchiveCodec(runtime::IFileSystem& fileSystem, runtime::IResourceSource& resources);
    TArchiveCodec(const TArchiveCodec&) = delete;
    TArchiveCodec& operator=(const TArchiveCodec&) = delete;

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

    // What a reader made with these settings expands with: the key, the progress event
    // and the custom expander with its recognizer.
    TExpansion Expansion() const;
    // What packing with these settings uses: the progress event and BestPacking and
    // ExactPacking.
    TPacking Packing() const;
    // The entry writer's policy these settings give: MakeDirectories and
    // ExceptionOnFileError.
    unsigned WriteFlags() const;
    // Where an entry of that name is written: a name that begins with a backslash as it
    // stands, any other after TargetPath.
    std::string OutputPath(const std::string& name) const;

    // Callers' operations.
    std::unique_ptr<runtime::TStream> OpenArchiveResource(const std::string& resourceName,
                                                          const std::string& libraryFileName);
    // Appends one line per entry (its name as stored, with its TPackedFileInfo attached).
    void ScanArchive(runtime::TStream& archive, runtime::TStringList& list);
    // Expands all entries, or those named in the selection (letter case ignored), walking
    // the entries from the first; on a normal end the selection is replaced by the paths
    // written. The next entry header is read where the last entry's expansion left the
    // stream, and the walk ends at the first entry that is not empty once the running
    // total has reached the header's TotalSize.
    void ExpandEntries(runtime::TStream& archive, runtime::TStringList* selection);

    // The steps behind them.
    void MakeArchiveHeader(TArchiveHeader& header, const std::string& methodId, std::uint8_t archiveType,
                           std::int32_t totalSize) const;
    std::uint8_t MethodFromId(const std::string& methodId) const;
    void ReadArchiveHeader(runtime::TStream& archive, TArchiveHeader& header, std::string& methodId) const;
    bool ReadEntryHeader(runtime::TStream& archive, TEntryHeader& header, std::string& name) const;
    void ProcessStream(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                       std::uint32_t checksum, std::uint8_t method, const std::string& methodId, bool locked);
    // Expanding, `pastEnd` (when given) is set should LZH need bits beyond the source
    // for destSize bytes (ExpandCoded).
    void RunCodec(runtime::TStream& dest, runtime::TStream& source, std::int32_t sourceSize, std::int32_t destSize,
                  std::uint8_t method, std::uint32_t& checksum, TCodecDirection direction, bool* pastEnd = nullptr);
    std::int64_t FreeSpaceFor(const std::string& path) { return codec::FreeSpaceFor(fs_, path); }
    // Makes a folder and every missing one above it (codec::ForceDirs).
    void ForceDirs(std::string folder) { codec::ForceDirs(fs_, std::move(folder)); }

    runtime::IFileSystem& FileSystem() { return fs_; }

private:
    runtime::IFileSystem& fs_;
    runtime::IResourceSource& resources_;
    std::string targetPath_;
};

// True when a string of the list equals the name, ASCII letters compared without case.
bool NameInList(const runtime::TStringList& list, const std::string& name);

}  // namespace codec
