// TArchiveReader: the one reading path through an archive, a cursor over its entries.
// The setup's extraction, ScanArchive, ExpandEntries and the tool's list, test and
// extract all read an archive through it; each decides what to do with an entry and
// where to go next, the reader alone turns bytes into entries.
//
// State: the archive stream; the archive header (with its method id) read when the
// reader was made; what expanding needs (TExpansion: the key, the progress sink, the
// application's expander); the entry read last; the running total, the sum of
// ExpandedSize over the entries counted so far (32-bit, wrapping).
//
// Contract:
// - Making a reader reads and checks the archive header (ReadArchiveHeader, then the
//   method id by MethodFromId with the reader's expansion; their errors propagate; a
//   stream of fewer than 21 bytes reads as an archive with no header check) and leaves
//   the stream where the first entry header begins.
// - Next() reads an entry header and name where the stream stands, as ReadEntryHeader
//   does, and records the entry with where its header and its data begin and the
//   running total at that moment; false when no whole header and name are there (the
//   end, a cut-off entry or a negative NameLength). The stream then stands at the
//   entry's data. Next() never tests the total: TotalReached() says whether the total
//   had reached the header's TotalSize when the entry was read, and EndsWalk() whether
//   the walk of ExpandEntries ends there (a listing goes on): at the first entry after
//   the total that is not empty. An empty entry (no bytes, no packed data) costs
//   nothing and its header was read whole, so the walk expands it even after the total:
//   empty files at the end of an archive are not lost.
// - Nothing but these calls moves the stream: SkipData() to the end of the entry's data
//   (its data position plus CompressedSize; a negative size ends at the data position),
//   Expand() from the entry's data position to wherever its method stopped reading
//   (ExpandData, driver.h), and MoveTo() to a header position learned from an earlier
//   walk of the same bytes.
// - Count() adds the entry's ExpandedSize to the total; the caller says which entries count.
// - An entry with a negative CompressedSize is the last one that can be located
//   (IsLast()): no position after it is known.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "codec/archive_format.h"
#include "codec/driver.h"
#include "runtime/stream.h"

namespace codec {

struct TArchiveEntry {
    TEntryHeader header;
    std::string name;                // as stored
    std::int32_t headerPosition = 0;  // where its entry header begins
    std::int32_t dataPosition = 0;    // where its packed data begins
    std::int32_t total = 0;           // the running total when its header had been read

    bool Locked() const { return header.LockFlag > 0; }
    bool IsLast() const { return header.CompressedSize < 0; }
    // The total had reached TotalSize when this entry was read.
    bool TotalReached(const TArchiveHeader& archive) const { return total >= archive.TotalSize; }
    // Nothing to expand and no packed data to read.
    bool Empty() const { return header.ExpandedSize == 0 && header.CompressedSize == 0; }
    // The walk of ExpandEntries ends at this entry: the total had reached TotalSize and
    // the entry is not empty.
    bool EndsWalk(const TArchiveHeader& archive) const { return TotalReached(archive) && !Empty(); }
    // The attributes a written file gets: the 16-bit value widened with its sign.
    std::uint32_t FileAttributes() const {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(header.Attributes)));
    }
};

class TArchiveReader {
public:
    // Reads and checks the archive header; `expansion` decides which method ids it
    // takes and how Expand expands.
    TArchiveReader(runtime::TStream& archive, const TExpansion& expansion);
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    const TArchiveHeader& Header() const { return header_; }
    const std::string& MethodId() const { return methodId_; }
    runtime::TStream& Stream() { return archive_; }
    const TExpansion& Expansion() const { return expansion_; }
    // Where Expand reports the share of an entry's packed data read from now on.
    void SetProgress(const TShowProgressEvent& progress) { expansion_.progress = progress; }

    bool Next();
    const TArchiveEntry& Entry() const { return entry_; }
    std::int32_t Total() const { return total_; }
    bool TotalReached() const { return entry_.TotalReached(header_); }
    bool EndsWalk() const { return entry_.EndsWalk(header_); }

    void Count();
    void SkipData();
    // Expands an entry of this archive (the one read last, or one read earlier by a
    // reader of the same bytes) into dest with ExpandData, from its data position.
    // Returns how many packed bytes its method read: CompressedSize for an entry that
    // is whole, another count when the data and CompressedSize disagree.
    std::int32_t Expand(const TArchiveEntry& entry, runtime::TStream& dest);
    // Goes on from a header position with the running total there.
    void MoveTo(std::int32_t headerPosition, std::int32_t total);

private:
    runtime::TStream& archive_;
    TExpansion expansion_;
    TArchiveHeader header_;
    std::string methodId_;
    TArchiveEntry entry_;
    std::int32_t total_ = 0;
};

// The entries of an archive as a listing finds them: from the first entry header on,
// each one after the whole packed data of the one before (its data position plus
// CompressedSize), every one counted towards the running total, ending at the first
// entry that cannot be read whole or after one with a negative packed size.
struct TCatalogue {
    std::vector<TArchiveEntry> entries;
    // The entries from this index on lie past where the expanding walk ends (the first
    // entry that EndsWalk): that walk expands none of them.
    std::size_t walkEnd = 0;
};
// Reads the catalogue with a reader that stands at the first entry header.
TCatalogue ReadCatalogue(TArchiveReader& reader);

}  // namespace codec
