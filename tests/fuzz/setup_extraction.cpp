// Any bytes as the archive that the setup installs, through its extraction loop over
// the in-memory file system, every question answered No. The property: each file it
// writes is the path of an entry of the archive's catalogue (what kirv lists) that lies
// before the end of the expanding walk, and a run that completes leaves each such file
// holding exactly that entry's own data; no handle stays open; only the run-time's and
// the codec's exceptions leave.
#include <map>

#include "app/install_logic.h"
#include "archive_expansion.h"
#include "tests/support/silent_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024 * 1024) return 0;
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    fs.SetFreeSpace('C', fuzz::FreeSpaceFor(size));
    fs.FailWritesAfter(fuzz::kWriteBudget);
    fs.AddFolder("C:\\Target");
    resources.AddResource("", "ARCHIVE", "DATA", std::vector<std::uint8_t>(data, data + size));
    codec::TArchiveCodec codec(fs, resources);
    codec.SetTargetPath("C:\\Target");

    // The catalogue and the own data of each entry before the walk's end, expanded from
    // its data position, under the key of the path it is written to (a later entry of
    // the same path replaces an earlier one).
    std::map<std::string, std::vector<std::uint8_t>> own;
    try {
        runtime::TReadOnlyMemoryStream stream(data, static_cast<std::int32_t>(size));
        if (size >= static_cast<std::size_t>(codec::kSmallestArchiveWithEntry)) {
            codec::TArchiveReader reader(stream, codec.Expansion());
            const codec::TCatalogue catalogue = codec::ReadCatalogue(reader);
            for (std::size_t i = 0; i < catalogue.walkEnd; ++i) {
                const codec::TArchiveEntry& e = catalogue.entries[i];
                runtime::TMemoryStream out;
                try {
                    // An entry larger than the disk is refused for room before it is decoded.
                    if (e.header.ExpandedSize <= fuzz::FreeSpaceFor(size)) reader.Expand(e, out);
                } catch (const runtime::Exception&) {
                }
                own[fs.Key(codec.OutputPath(e.name))] = out.Bytes();
            }
        }
    } catch (const runtime::Exception&) {
    }

    test_support::SilentView view;
    const app::TProductInfo product;
    app::TExtraction extraction(codec, fs, view, product);
    std::int32_t fileCount = 0;
    std::string destDirSlash;
    bool completed = false;
    try {
        completed = extraction.Run("C:\\Target", false, fileCount, destDirSlash);
    } catch (const runtime::Exception&) {
    }
    fuzz::Check(fs.OpenHandles() == 0, "a file handle stayed open");
    for (const std::string& path : fs.Files()) {
        const auto it = own.find(path);
        fuzz::Check(it != own.end(), "a file that is no listed entry before the walk's end");
        // A run that ends with an error leaves the failing entry's file as far as it was written.
        if (completed) fuzz::Check(fs.Contents(path) == it->second, "a file that does not hold its entry's own data");
    }
    return 0;
}
