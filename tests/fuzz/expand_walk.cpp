// Any bytes as an archive that ExpandEntries writes out over the in-memory file system,
// with MakeDirectories on, once with each ExceptionOnFileError setting. The property:
// only the run-time's and the codec's exceptions leave, no handle stays open and
// nothing is written beyond the disk's free space.
#include "archive_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    for (const bool exceptionOnFileError : {false, true})
        fuzz::Expand(data, size, fuzz::TExpansion{exceptionOnFileError, 0, nullptr});
    return 0;
}
