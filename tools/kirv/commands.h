// The tool's commands, one function each; RunCommandLine (command_line.cpp) turns the
// command line into these option sets. Each returns the exit status: 0 done, 1 a data
// or file error (already reported); verify's are its own (kVerifyDiffers, kVerifyTrouble).
// Usage errors and fatal errors leave as exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/stream.h"
#include "tools/kirv/console.h"
#include "tools/kirv/placement.h"
#include "tools/kirv/signing.h"

namespace kirv {

struct TCreateOptions {
    bool force = false;  // replace an archive of that name
    std::string method = "lzh";
    bool best = false;   // LZH chooses its matches better (not the standard encoder)
    bool exact = false;  // LZH writes the standard encoder's bits
    std::int32_t key = 0;
    bool dereference = false;  // pack what links to files outside the folder lead to (-h)
    unsigned jobs = 1;  // threads that pack entries (-j); the archive is the same for every number
    std::string folder;  // the base folder of the paths; empty: the current folder
    std::string archive;
    std::vector<std::string> paths;
    std::vector<std::string> exclude;  // --exclude: patterns of names left out (Excludes)
    // Not null: the archive is made there, in memory (kirv package), and `archive` is not written.
    runtime::TMemoryStream* intoMemory = nullptr;
};

struct TPackageOptions {
    std::string input;   // the folder to pack, or an archive file made before
    std::string output;  // the setup to write
    std::string product;  // the product description; empty: the sample's identity
    std::string stub;     // empty: the stub installed with kirv
    bool force = false;   // replace a file of the setup's name
    bool dereference = false;  // as create's -h
    bool noUninstaller = false;  // a setup that carries no uninstaller and leaves none
    unsigned jobs = 1;
    TSigning signing;
};

// How much list shows of each entry.
enum class TListForm { Table, Long, Names };

struct TListOptions {
    TListForm form = TListForm::Table;
    std::string archive;
    std::vector<std::string> names;  // patterns of the entries to list; empty: every entry
};

struct TTestOptions {
    std::int32_t key = 0;
    unsigned jobs = 1;  // threads that expand entries (-j)
    std::string archive;
    std::vector<std::string> names;  // patterns of the entries to test; empty: every entry
};

// What extraction does with a file that exists where an entry goes.
enum class TExisting { Refuse, Replace, Keep };

struct TExtractOptions {
    TExisting existing = TExisting::Refuse;  // -f replaces, -k keeps
    unsigned jobs = 1;  // threads that expand entries (-j)
    std::int32_t key = 0;
    std::string folder;  // where to extract; empty: the current folder
    std::string archive;
    std::vector<std::string> names;  // empty: every entry
};

struct TInfoOptions {
    std::string setup;  // a setup program, or "-" for standard input
};

// verify's exit status: 0 the folder holds what the entries hold, and these.
inline constexpr int kVerifyDiffers = 1;  // at least one difference (each printed)
inline constexpr int kVerifyTrouble = 2;  // an error: the comparison is not complete

struct TVerifyOptions {
    std::int32_t key = 0;
    unsigned jobs = 1;   // threads that expand and compare entries (-j)
    bool extra = false;  // also the files under the folder that no entry names
    std::string archive;
    std::string folder;  // the folder compared; empty: the current folder
    std::vector<std::string> names;  // patterns of the entries to compare; empty: every entry
};

struct TStreamOptions {
    std::string method;
    bool best = false;   // encode: LZH chooses its matches better (not the standard encoder)
    bool exact = false;  // encode: LZH writes the standard encoder's bits
    bool haveCount = false;
    std::int32_t count = 0;
    bool force = false;  // replace an output file that exists; encode: write to a terminal
    std::string input;   // empty or "-": standard input
    std::string output;  // empty or "-": standard output
};

int RunCreate(const TCreateOptions& options, TConsole& console);
int RunList(const TListOptions& options, TConsole& console);
int RunTest(const TTestOptions& options, TConsole& console);
int RunExtract(const TExtractOptions& options, TConsole& console);

// Extracts to `target` (placement.h), not the machine's file system.
int RunExtract(const TExtractOptions& options, TConsole& console, const TExtractTarget& target);
// Compares the folder with the entries (cmd_verify.cpp); over `target`'s file system and
// lister, not the machine's.
int RunVerify(const TVerifyOptions& options, TConsole& console);
int RunVerify(const TVerifyOptions& options, TConsole& console, const TExtractTarget& target);
int RunPackage(const TPackageOptions& options, TConsole& console);
int RunEncode(const TStreamOptions& options, TConsole& console);
// Prints the product identity that a setup carries, one "key: value" line each.
int RunInfo(const TInfoOptions& options, TConsole& console);
int RunDecode(const TStreamOptions& options, TConsole& console);

// The method number of "non", "rle" or "lzh" (any letter case).
std::uint8_t MethodNumber(const std::string& name);
// The names that -m takes: every method kirv packs ("non", "rle", "lzh") for archives,
// and for raw streams only those with a coder ("rle", "lzh").
std::vector<std::string> MethodNames(bool codersOnly);

}  // namespace kirv
