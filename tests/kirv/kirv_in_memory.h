// The tool's extract and verify commands run in process over the in-memory file system: the
// archive is a file there, the errors it reports are collected, and afterwards the
// test sees every file that exists. Paths are the memory file system's keys (upper case).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <cctype>

#include "codec_test_support.h"
#include "tools/kirv/command_line.h"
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

    // Runs `kirv extract -f|-k [-j N] --key K -C FOLDER -- C:\in.kirv [NAME...]` (FOLDER:
    // C:\Target), as main() does, over the in-memory file system.
    int Extract(const Bytes& archive, std::int32_t key = 0, const std::vector<std::string>& names = {}) {
        fs.AddFile(kArchivePath, archive);
        kirv::TConsole console([this](const std::string& line) { errors.push_back(line); });
        std::vector<std::string> args = {"kirv", "extract", "-j", std::to_string(jobs), "--key", std::to_string(key),
                                         "-C", folder};
        if (existing == kirv::TExisting::Replace) args.push_back("-f");
        if (existing == kirv::TExisting::Keep) args.push_back("-k");
        args.push_back("--");
        args.push_back(kArchivePath);
        args.insert(args.end(), names.begin(), names.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        const kirv::TExtractTarget target{fs, 77, {}};
        status = kirv::RunCommandLine(static_cast<int>(argv.size()), argv.data(), console, &target);
        return status;
    }

    // Runs `kirv verify OPTIONS... -- C:\in.kirv C:\Target [NAME...]` over the in-memory
    // file system and returns what it printed on standard output.
    std::string Verify(const Bytes& archive, const std::vector<std::string>& options = {},
                       const std::vector<std::string>& names = {}) {
        fs.AddFile(kArchivePath, archive);
        kirv::TConsole console([this](const std::string& line) { errors.push_back(line); });
        std::vector<std::string> args = {"kirv", "verify"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("--");
        args.push_back(kArchivePath);
        args.push_back(folder);
        args.insert(args.end(), names.begin(), names.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        const kirv::TExtractTarget target{fs, 77, false, {}, [this](const std::string& in, std::vector<std::string>& names_) {
                                              return List(in, names_);
                                          }};
        ::testing::internal::CaptureStdout();
        status = kirv::RunCommandLine(static_cast<int>(argv.size()), argv.data(), console, &target);
        return ::testing::internal::GetCapturedStdout();
    }

    // The names in a folder of the memory file system (its keys: upper case).
    bool List(std::string in, std::vector<std::string>& names) {
        for (char& c : in) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!in.empty() && in.back() == '\\') in.pop_back();
        if (!fs.DirectoryExists(in)) return false;
        const std::string prefix = in + "\\";
        std::vector<std::string> all = fs.Files();
        for (const std::string& f : fs.Folders()) all.push_back(f);
        for (const auto& [link, to] : fs.Links()) all.push_back(link);
        for (const std::string& path : all)
            if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                path.find('\\', prefix.size()) == std::string::npos)
                names.push_back(path.substr(prefix.size()));
        return true;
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
