// Any bytes as an archive: ScanArchive lists it and ExpandEntries writes it out over
// the in-memory file system, with MakeDirectories on, once with each
// ExceptionOnFileError setting, with and without a selection, with and without a key.
// The run-time's and the codec's exceptions are the expected answers to bad input;
// anything else, a crash or a sanitizer report is a finding. Besides, the catalogue
// never walks backwards, no handle stays open, and nothing is written beyond the
// disk's free space; with a selection, the archive resource that the component indexes
// gives the very results of a plain walk.
#include <memory>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/rle.h"
#include "fuzz_support.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"

namespace {

// The disk's free space: 32 KiB, but no more than the input's bytes could yield as
// packed data of the densest method (RleMaxExpandedSize), so that an entry claiming more
// is refused for the room it asks for instead of being decoded from the zero bits past
// its data: the cost of an input stays small and in proportion to its size (five walks
// run per input; the decoders' long runs are the other targets' work).
std::int64_t FreeSpace(std::size_t size) {
    return std::min<std::int64_t>(32 * 1024, codec::RleMaxExpandedSize(static_cast<std::int32_t>(size)));
}
// Bytes that all writes of one expansion may add together: a file replaced by a later
// entry of the same name gives its space back, so free space alone does not bound the work.
constexpr std::int64_t kWriteBudget = 256 * 1024;

struct TRun {
    bool exceptionOnFileError;
    bool selectFirst;
    std::int32_t key;
};

// Expands over a fresh file system, through the archive resource that the component
// opened (which it indexes when there is a selection) or through a plain stream over
// the same bytes, and returns what the call left: its result or failure and every file.
std::string Expand(const std::uint8_t* data, std::size_t size, const TRun& run, const runtime::TStringList& catalogue,
                   bool opened) {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    fs.SetFreeSpace('C', FreeSpace(size));
    fs.FailWritesAfter(kWriteBudget);
    resources.AddResource("", "ARCHIVE", "DATA", std::vector<std::uint8_t>(data, data + size));
    codec::TArchiveCodec codec(fs, resources);
    codec.MakeDirectories = true;
    codec.ExceptionOnFileError = run.exceptionOnFileError;
    codec.Key = run.key;
    codec.SetTargetPath("C:\\Target");
    runtime::TReadOnlyMemoryStream plain(data, static_cast<std::int32_t>(size));
    const std::unique_ptr<runtime::TStream> resource = codec.OpenArchiveResource("data", "");
    runtime::TStream& archive = opened ? *resource : plain;
    runtime::TStringList selection;
    if (run.selectFirst && catalogue.Count() > 0) selection.Add(catalogue[0]);
    const std::int32_t before = selection.Count();
    std::string left;
    try {
        codec.ExpandEntries(archive, run.selectFirst ? &selection : nullptr);
        // Each written path stands for an entry the walk read. The walk reads the next
        // header where the entry's method left the stream (the setup's own archive is
        // trusted), so an entry whose packed data holds a header, and whose method does
        // not read all of it, makes the walk read more entries than the catalogue lists;
        // but every one takes a whole header of the archive's bytes.
        if (run.selectFirst)
            fuzz::Check(static_cast<std::size_t>(selection.Count()) <= (size - codec::kArchiveHeaderSize) /
                                                                        codec::kEntryHeaderSize,
                        "more paths written than the archive holds entry headers");
        for (std::int32_t i = 0; i < selection.Count(); ++i) left += selection[i] + "\n";
    } catch (const runtime::Exception& e) {
        fuzz::Check(selection.Count() == before, "a failed expansion changed the selection");
        left += e.Message() + "\n";
    }
    fuzz::Check(fs.OpenHandles() == 0, "a file handle stayed open");
    std::int64_t written = 0;
    for (const std::string& path : fs.Files()) {
        const auto bytes = fs.Contents(path);
        written += static_cast<std::int64_t>(bytes.size());
        left += path + " " + std::to_string(bytes.size()) + "\n";
    }
    fuzz::Check(written <= FreeSpace(size), "more written than the disk had free");
    return left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec(fs, resources);
    runtime::TReadOnlyMemoryStream archive(data, static_cast<std::int32_t>(size));
    runtime::TStringList catalogue;
    try {
        codec.ScanArchive(archive, catalogue);
    } catch (const runtime::Exception&) {
        fuzz::Check(catalogue.Count() == 0, "a header error left entries in the list");
    }
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < catalogue.Count(); ++i) {
        const auto* info = catalogue.ObjectAs<codec::TPackedFileInfo>(i);
        fuzz::Check(info != nullptr, "an entry without its record");
        fuzz::Check(info->HeaderPosition > previous, "the catalogue walked backwards");
        fuzz::Check(info->HeaderPosition >= 21 && static_cast<std::int64_t>(info->HeaderPosition) + 25 <= static_cast<std::int64_t>(size),
                    "an entry header outside the archive");
        previous = info->HeaderPosition;
    }
    for (const TRun& run : {TRun{false, false, 0}, TRun{true, false, 0}, TRun{true, true, 0x1234}}) {
        const std::string walked = Expand(data, size, run, catalogue, false);
        if (run.selectFirst)
            fuzz::Check(Expand(data, size, run, catalogue, true) == walked, "the indexed expansion differs from the walk");
    }
    return 0;
}
