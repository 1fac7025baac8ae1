// The tool's extract command run in process over the in-memory file system: the
// archive is a file there, the errors it reports are collected, and afterwards the
// test sees every file that exists. Paths are the memory file system's keys (upper case).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "runtime/exception.h"
#include "tools/kirv/commands.h"

namespace codec_test {

inline constexpr const char* kArchivePath = "C:\\IN.KIRV";
inline constexpr const char* kTargetFolder = "C:\\TARGET";

struct KirvInMemory {
    runtime::TMemoryFileSystem fs;
    std::vector<std::string> errors;
    int status = -1;
    std::string folder = kTargetFolder;
    // As -f: the tables here are about replacing files; what a file in the way does
    // without -f has tests of its own.
    kirv::TExisting existing = kirv::TExisting::Replace;
    unsigned jobs = 1;  // -j: workers expand the entries; the files are written on this thread

    // Runs `kirv extract [--key K] -C FOLDER C:\in.kirv [NAME...]` (FOLDER: C:\Target).
    int Extract(const Bytes& archive, std::int32_t key = 0, const std::vector<std::string>& names = {}) {
        fs.AddFile(kArchivePath, archive);
        kirv::TConsole console([this](const std::string& line) { errors.push_back(line); });
        kirv::TExtractOptions options;
        options.key = key;
        options.folder = folder;
        options.existing = existing;
        options.jobs = jobs;
        options.archive = kArchivePath;
        options.names = names;
        const kirv::TExtractTarget target{fs, 77, {}};
        try {
            status = kirv::RunExtract(options, console, target);
        } catch (const runtime::Exception& e) {
            // What main() makes of an error that ends the command.
            errors.push_back(e.Message());
            status = 1;
        }
        return status;
    }

    // Every file but the archive, with its contents as text.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> out;
        for (const std::string& path : fs.Files()) {
            if (path != kArchivePath) out[path] = ToText(fs.Contents(path));
        }
        return out;
    }

    bool Reported(const std::string& text) const {
        for (const std::string& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
    std::string AllErrors() const {
        std::string out;
        for (const std::string& e : errors) out += "  " + e + "\n";
        return out;
    }
};

}  // namespace codec_test
