// Any bytes as an archive, expanded with a selection of its first catalogue entry (an
// empty one when there is none) and a key, once through the archive resource that the
// component opened (which it indexes) and once through a plain stream over the same
// bytes. The property: both leave the same result, the same files and the same
// selection. Besides, every path written stands for an entry header of the archive's
// bytes: the walk reads the next header where the entry's method left the stream (the
// setup's own archive is trusted), so an entry whose packed data holds a header, and
// whose method does not read all of it, makes the walk read more entries than the
// catalogue lists, but each takes a whole header.
#include "archive_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    runtime::TStringList catalogue;
    fuzz::ScanBytes(data, size, catalogue);
    std::string left[2];
    for (const bool throughResource : {false, true}) {
        runtime::TStringList selection;
        if (catalogue.Count() > 0) selection.Add(catalogue[0]);
        left[throughResource] = fuzz::Expand(data, size, fuzz::TExpansion{true, 0x1234, &selection, throughResource});
        fuzz::Check(static_cast<std::size_t>(selection.Count()) <=
                        (size - codec::kArchiveHeaderSize) / codec::kEntryHeaderSize,
                    "more paths written than the archive holds entry headers");
    }
    fuzz::Check(left[0] == left[1], "the indexed expansion differs from the walk");
    return 0;
}
