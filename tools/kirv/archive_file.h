// An archive file opened for reading: its reader, its catalogue, and the checks the
// tool adds to the codec's, since an archive file here is outside input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/archive_reader.h"
#include "runtime/file_system.h"
#include "tools/kirv/streams.h"

namespace kirv {

// Why the file system could not open `path`, in the words users know from other tools:
// "No such file or directory", "Is a directory", "Permission denied", or the error's text.
std::string OpenFailureReason(runtime::IFileSystem& fs, const std::string& path);
// The words of an error number of the file-system seam, as OpenFailureReason says them.
std::string FailureReason(std::uint32_t code);

struct TOpenedArchive {
    std::string path;  // as given; "-" for standard input
    std::unique_ptr<runtime::TStream> stream;  // the file, or standard input's bytes for "-"
    std::int32_t size = 0;
    // A program (a setup) carries its archive as resource ARCHIVE/DATA: `stream` is then a
    // window over those bytes of the file, which begin at `start`, and `size` the window's.
    bool inProgram = false;
    std::int32_t start = 0;
    const std::vector<std::uint8_t>* standardInput = nullptr;  // "-": the bytes read
    std::unique_ptr<codec::TArchiveReader> reader;  // over `stream`
    // Every entry as the reader gives it, each one after the data of the one before
    // (its data position plus CompressedSize), ending at the first entry that cannot
    // be read or after one with a negative packed size. Every entry counts towards the
    // running total.
    std::vector<codec::TArchiveEntry> entries;

    const codec::TArchiveHeader& Header() const { return reader->Header(); }
    // Another stream over the same bytes, for a worker that reads entries by their
    // positions: the file opened again, or a view of standard input's bytes.
    std::unique_ptr<runtime::TStream> OpenAgain(runtime::IFileSystem& fs) const;
    // The whole file opened again (for a program, not only its archive's window).
    std::unique_ptr<runtime::TStream> OpenWhole(runtime::IFileSystem& fs) const;
};

// A stream over the archive and a reader of its own, with the archive reader's key: what
// a worker needs to read entries of the catalogue while other threads read others.
struct TArchiveView {
    TArchiveView(const TOpenedArchive& archive, runtime::IFileSystem& fs);
    std::unique_ptr<runtime::TStream> stream;
    codec::TArchiveReader reader;
};

// Where a job reads its entries: on -j 1 the archive's own reader, else a worker's view.
struct TEntryReading {
    codec::TArchiveReader* reader;
};
// One TEntryReading per worker thread (with the views they read through), or the
// archive's own when there are none.
std::vector<TEntryReading> ReadingsFor(const TOpenedArchive& archive, runtime::IFileSystem& fs, unsigned threads,
                                       std::vector<std::unique_ptr<TArchiveView>>& views);

// Opens the file, reads and checks its header and lists its entries. A file too
// short to hold an archive header is refused like a wrong header (the codec would
// read it as an empty archive). A file that begins with "MZ" is read as a program, and
// the archive is its resource ARCHIVE/DATA. Raises ECannotOpen, EArchiveUnreadable with
// the codec's header errors, pe::EBadImage and ENoArchiveInProgram.
TOpenedArchive OpenArchive(codec::TArchiveCodec& codec, const std::string& path);

// What the entry walk shows to be wrong with the archive as a whole: data cut short,
// bytes that no entry accounts for, sizes that do not add up to the header's total.
struct TProblem {
    std::string subject;  // the entry's name, or empty for the archive as a whole
    std::string message;
};
std::vector<TProblem> StructureProblems(const TOpenedArchive& archive);

// Expands one entry of the catalogue into dest and judges it as the codec does, for
// the stored method as well, whose checksum the codec does not compare (EBadChecksum,
// EInvalidKey), and raises EDamagedEntry when its method read other than its
// CompressedSize.
void ExpandChecked(codec::TArchiveReader& reader, const codec::TArchiveEntry& entry, TSummingStream& dest,
                   std::int32_t key);

// Why the tool cannot expand an entry, or null when it can: a negative size, a custom
// method (its expander belongs to an application), a method number beyond the four, or
// an ExpandedSize that is more than its CompressedSize can yield (for stored data the
// packed size itself; codec::RleMaxExpandedSize, codec::LzhMaxExpandedSize).
// (The codec would write an empty file for any of these and, with a checksum of 0,
// accept it.)
const char* UnexpandableReason(const codec::TEntryHeader& header);

// "NON", "RLE", "LZH", "CUS", or "#n" for a number with no method.
std::string MethodName(std::uint8_t method);

}  // namespace kirv
