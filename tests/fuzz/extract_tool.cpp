// Any bytes as an archive that `kirv extract` writes out, in process over the in-memory
// file system (the tool's own checks, its temporary files and their renaming), with a
// key so that locked entries are expanded too. The property: every file written is
// inside the target folder and is the path of a catalogue entry that passed the tool's
// checks (a safe, writable name, an entry it can expand, before the end of the walk:
// the first entry that is not empty once the archive's total is reached);
// besides, no handle stays open. The tool's and the codec's exceptions are the
// expected answers to bad input; anything else, a crash or a sanitizer report is a
// finding. Inputs may be long enough to hide an entry past the first 8 KiB of another's
// packed data, where a decoder's read of one block stops.
#include <set>
#include <string>

#include "codec/archive_codec.h"
#include "fuzz_support.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"

namespace {

constexpr const char* kArchive = "C:\\IN.KIRV";
constexpr const char* kTarget = "C:\\TARGET\\";
// Room for an entry of 16 KiB: the tool refuses a larger one up front, before it decodes
// anything, so that what an input costs stays small (an LZH entry may claim 48 times its
// packed size); the decoders' long runs are the other targets' work.
constexpr std::int64_t kFreeSpace = 16 * 1024;
// Bytes all writes of one run may add together (a replaced file gives its room back).
constexpr std::int64_t kWriteBudget = 256 * 1024;

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The paths (as the memory file system names them) of the entries that pass the
// tool's checks, under the names the tool writes (the platform's: UTF-8 on POSIX, the
// archive's bytes on Windows); empty when the archive cannot be opened.
std::set<std::string> PassingPaths(const std::vector<std::uint8_t>& bytes) {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    fs.AddFile(kArchive, bytes);
    codec::TArchiveCodec codec(fs, resources);
    std::set<std::string> paths;
    try {
        const kirv::TOpenedArchive archive = kirv::OpenArchive(codec, kArchive);
        runtime::TMemoryFileSystem named;
        bool walkEnded = false;
        for (const codec::TArchiveEntry& e : archive.entries) {
            // Once the total is reached only empty entries are still made, up to the
            // first one that holds something.
            walkEnded = walkEnded || e.EndsWalk(archive.Header());
            if (walkEnded || kirv::UnsafeNameReason(e.name) != nullptr ||
                kirv::UnwritableNameReason(e.name) != nullptr || kirv::UnexpandableReason(e.header) != nullptr)
                continue;
            named.AddFile(kTarget + WithBackslashes(kirv::platform::NativeName(e.name)), {});
        }
        for (const std::string& path : named.Files()) paths.insert(path);
    } catch (const runtime::Exception&) {
    }
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    runtime::TMemoryFileSystem fs;
    fs.AddFile(kArchive, bytes);
    fs.SetFreeSpace('C', kFreeSpace);
    fs.FailWritesAfter(kWriteBudget);
    kirv::TConsole console([](const std::string&) {});
    kirv::TExtractOptions options;
    options.key = 0x1234;
    options.folder = kTarget;
    options.archive = kArchive;
    try {
        kirv::RunExtract(options, console, kirv::TExtractTarget{fs, 77, {}});
    } catch (const runtime::Exception&) {
    }
    fuzz::Check(fs.OpenHandles() == 0, "a file handle stayed open");
    const std::set<std::string> passing = PassingPaths(bytes);
    for (const std::string& path : fs.Files()) {
        if (path == kArchive) continue;
        fuzz::Check(path.rfind(kTarget, 0) == 0, "a file written outside the target folder");
        fuzz::Check(passing.count(path) == 1, "a file written that is no entry passing the checks");
    }
    return 0;
}
