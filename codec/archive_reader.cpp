/*
 * Walks an archive by stream position: the constructor consumes the archive header, Next takes one
 * entry header and name, and the caller then skips or expands the data before calling Next again.
 * The positions saved in the entry let data be reached later, wherever the stream stands by then.
 */
#include "codec/archive_reader.h"

#include "codec/archive_codec.h"

namespace codec {

TArchiveReader::TArchiveReader(TArchiveCodec& codec, runtime::TStream& archive) : codec_(codec), archive_(archive) {
    codec_.ReadArchiveHeader(archive_, header_, methodId_);
}

bool TArchiveReader::Next() {
    // Taken before the read moves the stream. A failed read still leaves this position and the
    // total in entry_.
    entry_.headerPosition = archive_.Position();
    entry_.total = total_;
    if (!codec_.ReadEntryHeader(archive_, entry_.header, entry_.name)) return false;
    // A header at 21 with a 5-byte name puts the data at 21 + 25 + 5 = 51.
    entry_.dataPosition = entry_.headerPosition + kEntryHeaderSize + entry_.header.NameLength;
    return true;
}

void TArchiveReader::Count() {
    // The way 32-bit hardware adds: hostile sizes wrap instead of overflowing.
    total_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_) +
                                       static_cast<std::uint32_t>(entry_.header.ExpandedSize));
}

void TArchiveReader::SkipData() {
    archive_.SetPosition(entry_.dataPosition);
    if (entry_.header.CompressedSize > 0) archive_.Seek(entry_.header.CompressedSize, runtime::SeekOrigin::Current);
}
std::int32_t TArchiveReader::Expand(const TArchiveEntry& entry, runtime::TStream& dest) {
    const TEntryHeader& h = entry.header;
    archive_.SetPosition(entry.dataPosition);
    codec_.ProcessStream(dest, archive_, h.CompressedSize, h.ExpandedSize, h.Checksum, h.Method, methodId_,
                         entry.Locked());
    return archive_.Position() - entry.dataPosition;
}

void TArchiveReader::MoveTo(std::int32_t headerPosition, std::int32_t total) {
    archive_.SetPosition(headerPosition);
    total_ = total;
}

}  // namespace codec
