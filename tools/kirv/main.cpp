// kirv: the command line. CLI11 reads it into the option sets of commands.h; the
// commands do the work. Exit status: 0 success, 1 a data or file error, 2 a usage error.
// GCC 12 sees a null dereference in the standard library's code as CLI11 inlines it
// (a false alarm, in a system header); it is silenced for the CLI11 headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <cstdio>
#include <new>
#include <string>

#include "runtime/exception.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace {

constexpr const char* kVersion = "kirv 1.0";
constexpr int kExitData = 1;
constexpr int kExitUsage = 2;

// -j N: threads for the entries; the machine's cores when not given.
void AddJobs(CLI::App& command, unsigned& jobs) {
    jobs = kirv::MachineCores();
    command.add_option("-j,--jobs", jobs, "Threads that work on entries (default: the machine's cores; 1: one at a time)")
        ->check(CLI::Range(1u, kirv::kMostJobs))
        ->type_name("N");
}

CLI::Option* AddKey(CLI::App& command, std::int32_t& key, const char* what) {
    return command.add_option("--key", key, what)->type_name("K");
}

// Runs the command line; returns the exit status, every error reported. A failed
// write to the output is among them: `outputReported` tells main() so.
int Run(int argc, char** argv, kirv::TConsole& console, bool& outputReported) {
    CLI::App app{"Creates, lists, tests and extracts KIRV archives, and packs raw streams with their methods.", "kirv"};
    // Arguments that begin with '/' are paths (kirv.exe list /tmp/a.kirv), never
    // Windows-style options; subcommands take this from the app as they are added.
    app.allow_windows_style_options(false);
    app.set_version_flag("-V,--version", kVersion);
    app.require_subcommand(1);
    // Options of every command, given before or after its name.
    bool verbose = false;
    bool quiet = false;
    bool progress = false;
    bool noProgress = false;
    CLI::Option* verboseFlag = app.add_flag("-v,--verbose", verbose, "List each entry as it is packed or extracted");
    app.add_flag("-q,--quiet", quiet, "Say nothing but errors")->excludes(verboseFlag);
    CLI::Option* progressFlag =
        app.add_flag("--progress", progress, "Show the progress bar even when standard error is no terminal");
    app.add_flag("--no-progress", noProgress, "Show no progress bar")->excludes(progressFlag);
    app.fallthrough();
    const auto methods = CLI::IsMember(kirv::MethodNames(false), CLI::ignore_case);
    const auto coders = CLI::IsMember(kirv::MethodNames(true), CLI::ignore_case);

    kirv::TCreateOptions create;
    CLI::App* createCmd = app.add_subcommand("create", "Pack files and folders into a new archive");
    createCmd->add_option("-m,--method", create.method, "Packing method: non (stored), rle or lzh")
        ->check(methods)
        ->capture_default_str();
    CLI::Option* createBest =
        createCmd->add_flag("--best", create.best, "LZH: choose matches better for a smaller archive (slower)");
    createCmd->add_flag("--exact", create.exact, "LZH: the format's standard encoder, bit for bit (slow on sorted text)")
        ->excludes(createBest);
    CLI::Option* createKey = AddKey(*createCmd, create.key, "Lock every entry with this key (greater than 0)");
    createCmd->add_option("-C,--directory", create.folder, "Take the paths from this folder (names are relative to it)")
        ->type_name("DIR");
    createCmd->add_flag("-f,--force", create.force, "Replace the archive when it exists");
    AddJobs(*createCmd, create.jobs);
    createCmd->add_option("ARCHIVE", create.archive, "The archive to write (an existing one only with -f)")->required();
    createCmd->add_option("PATH", create.paths, "Files and folders to pack (folders recursively)")->required();

    kirv::TListOptions list;
    CLI::App* listCmd = app.add_subcommand("list", "List the entries of an archive");
    bool listLong = false;
    bool listNames = false;
    CLI::Option* longFlag =
        listCmd->add_flag("-l,--long", listLong, "Also the method, attributes, checksum and lock of each entry");
    listCmd->add_flag("-n,--names", listNames, "Only the names, one a line")->excludes(longFlag);
    listCmd->add_option("ARCHIVE", list.archive, "The archive")->required();

    kirv::TTestOptions test;
    CLI::App* testCmd = app.add_subcommand("test", "Expand every entry without writing files and check it");
    AddKey(*testCmd, test.key, "Key of a locked archive");
    AddJobs(*testCmd, test.jobs);
    testCmd->add_option("ARCHIVE", test.archive, "The archive")->required();

    kirv::TExtractOptions extract;
    CLI::App* extractCmd = app.add_subcommand("extract", "Write entries as files");
    AddKey(*extractCmd, extract.key, "Key of a locked archive");
    extractCmd->add_option("-C,--directory", extract.folder, "Extract under this folder (made when missing)")
        ->type_name("DIR");
    bool force = false;
    bool keep = false;
    CLI::Option* forceFlag = extractCmd->add_flag("-f,--force", force, "Replace files that exist");
    extractCmd->add_flag("-k,--keep", keep, "Keep files that exist and go on")->excludes(forceFlag);
    AddJobs(*extractCmd, extract.jobs);
    extractCmd->add_option("ARCHIVE", extract.archive, "The archive")->required();
    extractCmd->add_option("NAME", extract.names, "Entries to extract (letter case ignored); all when none given");

    kirv::TStreamOptions encode;
    CLI::App* encodeCmd = app.add_subcommand("encode", "Pack a raw stream (no archive header)");
    encodeCmd->add_option("-m,--method", encode.method, "rle or lzh")->check(coders)->required();
    CLI::Option* encodeBest =
        encodeCmd->add_flag("--best", encode.best, "lzh: choose matches better for a smaller stream (slower)");
    encodeCmd->add_flag("--exact", encode.exact, "lzh: the format's standard encoder, bit for bit (slow on sorted text)")
        ->excludes(encodeBest);
    encodeCmd->add_option("IN", encode.input, "Input file; standard input when omitted or -")->type_name("IN");
    encodeCmd->add_option("OUT", encode.output, "Output file; standard output when omitted or -")->type_name("OUT");

    kirv::TStreamOptions decode;
    CLI::App* decodeCmd = app.add_subcommand("decode", "Unpack a raw stream (no archive header)");
    decodeCmd->add_option("-m,--method", decode.method, "rle or lzh")->check(coders)->required();
    CLI::Option* countOpt =
        decodeCmd->add_option("-n,--count", decode.count, "Bytes to produce (needed for lzh)")
            ->check(CLI::NonNegativeNumber)
            ->type_name("COUNT");
    decodeCmd->add_option("IN", decode.input, "Input file; standard input when omitted or -")->type_name("IN");
    decodeCmd->add_option("OUT", decode.output, "Output file; standard output when omitted or -")->type_name("OUT");

    // A first word that is no option and no command: say so, and which commands there are.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands({})) known = known || command->get_name() == argv[1];
        if (!known) {
            console.Error(std::string("unknown command '") + argv[1] + "'");
            std::fputs("The commands are:\n", stderr);
            for (const CLI::App* command : app.get_subcommands({}))
                std::fprintf(stderr, "  %-8s %s\n", command->get_name().c_str(), command->get_description().c_str());
            std::fputs("Run with --help for more information.\n", stderr);
            return kExitUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        console.Error(e.what());
        std::fputs("Run with --help for more information.\n", stderr);
        return kExitUsage;
    }

    if (progress || noProgress) console.ShowProgress(progress);
    if (quiet || verbose)
        console.SetVerbosity(quiet ? kirv::TConsole::TVerbosity::Quiet : kirv::TConsole::TVerbosity::Verbose);
    try {
        if (createCmd->parsed() && createKey->count() > 0 && create.key <= 0) throw kirv::EKeyCannotLock();
        if (createCmd->parsed()) return kirv::RunCreate(create, console);
        if (listCmd->parsed()) {
            list.form = listLong ? kirv::TListForm::Long : listNames ? kirv::TListForm::Names : kirv::TListForm::Table;
            return kirv::RunList(list, console);
        }
        if (testCmd->parsed()) return kirv::RunTest(test, console);
        if (extractCmd->parsed()) {
            extract.existing = force ? kirv::TExisting::Replace : keep ? kirv::TExisting::Keep : kirv::TExisting::Refuse;
            return kirv::RunExtract(extract, console);
        }
        if (encodeCmd->parsed()) return kirv::RunEncode(encode, console);
        decode.haveCount = countOpt->count() > 0;
        return kirv::RunDecode(decode, console);
    } catch (const kirv::EUsage& e) {
        console.Error(e.Message());
        return kExitUsage;
    } catch (const kirv::EOutputFailed& e) {
        console.Error(e.Message());
        outputReported = true;
    } catch (const runtime::Exception& e) {
        console.Error(e.Message());
    } catch (const std::bad_alloc&) {
        console.Error(runtime::EOutOfMemory().Message());
    } catch (const std::exception& e) {
        console.Error(e.what());
    }
    return kExitData;
}

}  // namespace

int main(int argc, char** argv) {
    kirv::TConsole console;
    bool outputReported = false;
    const int status = Run(argc, argv, console, outputReported);
    if (outputReported) return kExitData;
    // Whatever the command printed must have reached standard output.
    try {
        kirv::FinishStandardOutput();
    } catch (const kirv::EOutputFailed& e) {
        console.Error(e.Message());
        return kExitData;
    }
    return status;
}
