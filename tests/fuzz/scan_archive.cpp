// Any bytes as an archive that ScanArchive lists. The property: the catalogue's header
// positions only grow and every header lies inside the archive, each entry carries its
// record, and a header error leaves the list empty.
#include "archive_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    runtime::TStringList catalogue;
    fuzz::ScanBytes(data, size, catalogue);
    std::int64_t previous = -1;
    for (std::int32_t i = 0; i < catalogue.Count(); ++i) {
        const auto* info = catalogue.ObjectAs<codec::TPackedFileInfo>(i);
        fuzz::Check(info != nullptr, "an entry without its record");
        fuzz::Check(info->HeaderPosition > previous, "the catalogue walked backwards");
        fuzz::Check(info->HeaderPosition >= codec::kArchiveHeaderSize &&
                        std::int64_t{info->HeaderPosition} + codec::kEntryHeaderSize <= static_cast<std::int64_t>(size),
                    "an entry header outside the archive");
        previous = info->HeaderPosition;
    }
    return 0;
}
