// What the archive targets share: the catalogue of any bytes, and one expansion of them
// over a fresh in-memory file system, with the limits that keep an input's cost in
// proportion to its size. The run-time's and the codec's exceptions are the expected
// answers to bad input; anything else, a crash or a sanitizer report is a finding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/rle.h"
#include "fuzz_support.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"

namespace fuzz {

// The disk's free space: 32 KiB, but no more than the input's bytes could yield as
// packed data of the densest method (RleMaxExpandedSize), so that an entry claiming more
// is refused for the room it asks for instead of being decoded from the zero bits past
// its data (the decoders' long runs are the coder targets' work).
inline std::int64_t FreeSpaceFor(std::size_t size) {
    return std::min<std::int64_t>(32 * 1024, codec::RleMaxExpandedSize(static_cast<std::int32_t>(size)));
}
// Bytes that all writes of one expansion may add together: a file replaced by a later
// entry of the same name gives its space back, so free space alone does not bound the work.
constexpr std::int64_t kWriteBudget = 256 * 1024;

// The bytes as ScanArchive lists them; a header error must leave the list empty.
inline void ScanBytes(const std::uint8_t* data, std::size_t size, runtime::TStringList& catalogue) {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec(fs, resources);
    runtime::TReadOnlyMemoryStream archive(data, static_cast<std::int32_t>(size));
    try {
        codec.ScanArchive(archive, catalogue);
    } catch (const runtime::Exception&) {
        Check(catalogue.Count() == 0, "a header error left entries in the list");
    }
}

// One ExpandEntries call and its settings.
struct TExpansion {
    bool exceptionOnFileError;
    std::int32_t key;
    // The entries to expand (nullptr: all); the call leaves the paths it wrote in it.
    runtime::TStringList* selection;
};

// Expands the bytes over a fresh file system and returns what the call left: the
// selection it gave back or its failure, and every file with its size. Holds for every
// call: a failed expansion keeps the selection, no handle stays open, nothing is written
// beyond the free space.
inline std::string Expand(const std::uint8_t* data, std::size_t size, const TExpansion& run) {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    fs.SetFreeSpace('C', FreeSpaceFor(size));
    fs.FailWritesAfter(kWriteBudget);
    codec::TArchiveCodec codec(fs, resources);
    codec.MakeDirectories = true;
    codec.ExceptionOnFileError = run.exceptionOnFileError;
    codec.Key = run.key;
    codec.SetTargetPath("C:\\Target");
    runtime::TReadOnlyMemoryStream archive(data, static_cast<std::int32_t>(size));
    runtime::TStringList* selection = run.selection;
    const std::int32_t before = selection != nullptr ? selection->Count() : 0;
    std::string left;
    try {
        codec.ExpandEntries(archive, selection);
        if (selection != nullptr)
            for (std::int32_t i = 0; i < selection->Count(); ++i) left += (*selection)[i] + "\n";
    } catch (const runtime::Exception& e) {
        Check(selection == nullptr || selection->Count() == before, "a failed expansion changed the selection");
        left += e.Message() + "\n";
    }
    Check(fs.OpenHandles() == 0, "a file handle stayed open");
    std::int64_t written = 0;
    for (const std::string& path : fs.Files()) {
        const auto bytes = fs.Contents(path);
        written += static_cast<std::int64_t>(bytes.size());
        left += path + " " + std::to_string(bytes.size()) + "\n";
    }
    Check(written <= FreeSpaceFor(size), "more written than the disk had free");
    return left;
}

}  // namespace fuzz
