/*
 * Steps through an archive's entries in stream order, expands single ones and gathers them into a
 * catalogue. The stream's position and the running total carry the walk: Next reads at the current
 * position, so SkipData or Expand has to come between two calls, and the total grows only when the
 * caller calls Count.
 */
#include "codec/archive_reader.h"

namespace codec {

TArchiveReader::TArchiveReader(runtime::TStream& archive, const TExpansion& expansion)
    : archive_(archive), expansion_(expansion) {
    ReadArchiveHeader(archive_, header_, methodId_, expansion_.key > 0);
    if (archive_.Size() >= kArchiveHeaderSize) MethodFromId(methodId_, expansion_);
}

bool TArchiveReader::Next() {
    // Both values are taken before the header is read: the position because reading moves it, the
    // total so that it excludes this entry.
    entry_.headerPosition = archive_.Position();
    entry_.total = total_;
    if (!ReadEntryHeader(archive_, entry_.header, entry_.name)) return false;
    // With a header at 21 and a 5-character name, the data begins at 21 + 25 + 5 = 51.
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
    // A negative size would seek backwards, so the stream then stays at the start of the data.
    if (entry_.header.CompressedSize > 0) archive_.Seek(entry_.header.CompressedSize, runtime::SeekOrigin::Current);
}

std::int32_t TArchiveReader::Expand(const TArchiveEntry& entry, runtime::TStream& dest) {
    const TEntryHeader& h = entry.header;
    archive_.SetPosition(entry.dataPosition);
    ExpandData(dest, archive_, h.CompressedSize, h.ExpandedSize, h.Checksum, h.Method, methodId_, entry.Locked(),
               expansion_);
    // The result is how far the stream really moved, which need not equal CompressedSize.
    return archive_.Position() - entry.dataPosition;
}

void TArchiveReader::MoveTo(std::int32_t headerPosition, std::int32_t total) {
    archive_.SetPosition(headerPosition);
    total_ = total;
}

TCatalogue ReadCatalogue(TArchiveReader& reader) {
    TCatalogue catalogue;
    bool walking = true;
    while (reader.Next()) {
        const TArchiveEntry& entry = reader.Entry();
        // Once cleared, walking stays false, yet later entries are still listed. If the walk ends
        // at the fourth of five entries, walkEnd is 3 and entries holds 5.
        if (walking && reader.EndsWalk()) walking = false;
        catalogue.entries.push_back(entry);
        if (walking) catalogue.walkEnd = catalogue.entries.size();
        // No entry after one with a negative size can be located; seeking back would
        // list entries again.
        if (entry.IsLast()) break;
        reader.Count();
        reader.SkipData();
    }
    return catalogue;
}

}  // namespace codec
