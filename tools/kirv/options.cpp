// Every command and option of kirv, each defined once: an option that several commands
// take is added to each by one function below, with one text. `kirv --help-all` shows
// them all in the form help2man reads, and the manual page is made from that
// (tools/kirv/CMakeLists.txt, with kirv.h2m for what help does not say).
// GCC 12 sees a null dereference in the standard library's code as CLI11 inlines it
// (a false alarm, in a system header); it is silenced for the CLI11 headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include "tools/kirv/options.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/kirv/jobs.h"

namespace kirv {

namespace {

constexpr const char* kVersion = "kirv " KIRV_VERSION;
constexpr const char* kDescription =
    "Creates, lists, tests, extracts and verifies KIRV archives (a setup's too), packs raw streams with their methods, "
    "and makes a setup of a folder.";

// --help-all: the usage of every command, as "or:" lines under the first, and then each
// command's options and operands under "COMMAND options:" (help2man's synopsis and
// sub-sections of OPTIONS). The other forms of help are CLI11's own.
class TFullHelp : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_help(app, name, mode);
        CLI::Formatter wide(*this);
        wide.column_width(40);
        const std::vector<const CLI::App*> commands = app->get_subcommands({});
        std::ostringstream out;
        out << make_description(app) << make_usage(app, name);
        for (const CLI::App* command : commands) {
            const std::string usage = make_usage(command, name + " " + command->get_name());
            out << "  or:  " << usage.substr(usage.find(':') + 2);
        }
        out << wide.make_groups(app, CLI::AppFormatMode::Normal) << wide.make_subcommands(app, CLI::AppFormatMode::Normal);
        for (const CLI::App* command : commands) {
            out << "\n" << command->get_name() << " options:\n";
            for (const CLI::Option* option : command->get_options([](const CLI::Option* o) { return o->get_positional(); }))
                out << wide.make_option(option, true);
            // (Every command takes --help and --help-all: said once, above.)
            for (const CLI::Option* option : command->get_options([&](const CLI::Option* o) {
                     return o->nonpositional() && o != command->get_help_ptr() && o != command->get_help_all_ptr();
                 }))
                out << wide.make_option(option, false);
        }
        return out.str();
    }
};

// -m: the archive's methods, or the two coders of raw streams.
CLI::Option* AddMethod(CLI::App& command, std::string& method, bool coders) {
    if (coders)
        return command.add_option("-m,--method", method, "rle or lzh")
            ->check(CLI::IsMember(MethodNames(true), CLI::ignore_case))
            ->required();
    return command.add_option("-m,--method", method, "Packing method: non (stored), rle or lzh")
        ->check(CLI::IsMember(MethodNames(false), CLI::ignore_case))
        ->capture_default_str();
}

// --best and --exact, which exclude each other; `what` is what is packed.
void AddEncoder(CLI::App& command, bool& best, bool& exact, const char* what) {
    CLI::Option* bestFlag = command.add_flag(
        "--best", best, std::string("LZH: choose matches better for a smaller ") + what + " (slower)");
    command.add_flag("--exact", exact, "LZH: the format's standard encoder, bit for bit (slow on sorted text)")
        ->excludes(bestFlag);
}

CLI::Option* AddKey(CLI::App& command, std::int32_t& key, const char* what) {
    return command.add_option("--key", key, what)->type_name("K");
}

CLI::Option* AddDirectory(CLI::App& command, std::string& folder, const char* what) {
    return command.add_option("-C,--directory", folder, what)->type_name("DIR");
}

// -j N: threads for the entries; the machine's cores when not given.
void AddJobs(CLI::App& command, unsigned& jobs) {
    jobs = MachineCores();
    command.add_option("-j,--jobs", jobs, "Threads that work on entries (default: the machine's cores; 1: one at a time)")
        ->check(CLI::Range(1u, kMostJobs))
        ->type_name("N");
}

void AddArchive(CLI::App& command, std::string& archive, const char* what = "The archive") {
    command.add_option("ARCHIVE", archive, what)->required();
}

// NAME...: the patterns that select entries, matched alike by every command (TSelection).
void AddNames(CLI::App& command, std::vector<std::string>& names, const char* verb) {
    command.add_option("NAME", names,
                       std::string("Entries to ") + verb +
                           ", all when none given: names or patterns (* any characters and ? any one, "
                           "within a folder name; letter case ignored as Windows ignores it); a folder's "
                           "name selects everything in it");
}

// IN and OUT of encode and decode, and -f; `packs`: encode, whose packed bytes are for no terminal.
void AddStreamFiles(CLI::App& command, TStreamOptions& stream, bool packs) {
    command.add_option("IN", stream.input, "Input file; standard input when omitted or -")->type_name("IN");
    command.add_option("OUT", stream.output, "Output file; standard output when omitted or -")->type_name("OUT");
    command.add_flag("-f,--force", stream.force,
                     packs ? "Replace OUT when it exists; write to standard output even when it is a terminal"
                           : "Replace OUT when it exists");
}

// The commands and their options, read into `line`; `given` tells which command was given.
struct TDefinitions {
    CLI::App app{kDescription, "kirv"};
    CLI::App* commands[9] = {};
    std::vector<std::string> sign;
    CLI::Option* createKey = nullptr;
    CLI::Option* decodeCount = nullptr;
};

void Define(TDefinitions& d, TCommandLine& line) {
    CLI::App& app = d.app;
    // Arguments that begin with '/' are paths (kirv.exe list /tmp/a.kirv), never
    // Windows-style options; subcommands take this from the app as they are added.
    app.allow_windows_style_options(false);
    app.set_version_flag("-V,--version", kVersion);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.formatter(std::make_shared<TFullHelp>());
    app.require_subcommand(1);
    CLI::Option* verbose = app.add_flag("-v,--verbose", line.verbose, "List each entry as it is packed or extracted");
    app.add_flag("-q,--quiet", line.quiet, "Say nothing but errors")->excludes(verbose);
    CLI::Option* progress =
        app.add_flag("--progress", line.progress, "Show the progress bar even when standard error is no terminal");
    app.add_flag("--no-progress", line.noProgress, "Show no progress bar")->excludes(progress);
    app.fallthrough();

    CLI::App& create = *app.add_subcommand("create", "Pack files and folders into a new archive");
    AddMethod(create, line.create.method, false);
    AddEncoder(create, line.create.best, line.create.exact, "archive");
    d.createKey = AddKey(create, line.create.key, "Lock every entry with this key (greater than 0)");
    AddDirectory(create, line.create.folder, "Take the paths from this folder (names are relative to it)");
    create.add_flag("-f,--force", line.create.force,
                    "Replace the archive when it exists; write it to standard output (-) even when that is a terminal");
    // -h is tar's: create's help is --help alone.
    create.set_help_flag("--help", "Print this help message and exit");
    create.add_flag("-h,--dereference", line.create.dereference,
                    "Pack what a link to a file outside DIR leads to (without it such a link is refused)");
    create.add_option("--exclude", line.create.exclude,
                      "Leave out the files and folders that PATTERN matches (repeatable): a name or pattern "
                      "(* and ?, within a folder name; letter case ignored as Windows ignores it) matched "
                      "against the entry name and from each of its folder names on, as tar does; "
                      "a folder left out is left out with all it holds")
        ->type_name("PATTERN")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    AddJobs(create, line.create.jobs);
    AddArchive(create, line.create.archive, "The archive to write (an existing one only with -f)");
    create.add_option("PATH", line.create.paths, "Files and folders to pack (folders recursively)")->required();

    CLI::App& list = *app.add_subcommand("list", "List the entries of an archive");
    CLI::Option* longForm =
        list.add_flag("-l,--long", line.listLong, "Also the method, attributes, checksum and lock of each entry");
    list.add_flag("-n,--names", line.listNames, "Only the names, one a line")->excludes(longForm);
    AddArchive(list, line.list.archive);
    AddNames(list, line.list.names, "list");

    CLI::App& test = *app.add_subcommand("test", "Expand every entry without writing files and check it");
    AddKey(test, line.test.key, "Key of a locked archive");
    AddJobs(test, line.test.jobs);
    AddArchive(test, line.test.archive);
    AddNames(test, line.test.names, "test");

    CLI::App& extract = *app.add_subcommand("extract", "Write entries as files");
    AddKey(extract, line.extract.key, "Key of a locked archive");
    AddDirectory(extract, line.extract.folder, "Extract under this folder (made when missing)");
    CLI::Option* force = extract.add_flag("-f,--force", line.extractForce, "Replace files that exist");
    extract.add_flag("-k,--keep", line.extractKeep, "Keep files that exist and go on")->excludes(force);
    AddJobs(extract, line.extract.jobs);
    AddArchive(extract, line.extract.archive);
    AddNames(extract, line.extract.names, "extract");

    CLI::App& encode = *app.add_subcommand("encode", "Pack a raw stream (no archive header)");
    AddMethod(encode, line.encode.method, true);
    AddEncoder(encode, line.encode.best, line.encode.exact, "stream");
    AddStreamFiles(encode, line.encode, true);

    CLI::App& decode = *app.add_subcommand("decode", "Unpack a raw stream (no archive header)");
    AddMethod(decode, line.decode.method, true);
    d.decodeCount = decode.add_option("-n,--count", line.decode.count, "Bytes to produce (needed for lzh)")
                        ->check(CLI::NonNegativeNumber)
                        ->type_name("COUNT");
    AddStreamFiles(decode, line.decode, false);

    CLI::App& info = *app.add_subcommand("info", "Print the product, archive and signature of a setup program");
    info.add_option("SETUP", line.info.setup, "The setup program (setup.exe)")->required();
    CLI::App& package = *app.add_subcommand("package", "Make a setup.exe that installs a folder's files");
    package.add_option("--product", line.package.product, "The product description (name, version, folder, ...)")
        ->type_name("FILE");
    package.add_option("--stub", line.package.stub, "The setup program to make it of (default: the one installed with kirv)")
        ->type_name("FILE");
    package.add_flag("-f,--force", line.package.force, "Replace OUT when it exists");
    package.set_help_flag("--help", "Print this help message and exit");
    package.add_flag("-h,--dereference", line.package.dereference,
                     "Pack what a link to a file outside FOLDER leads to (without it such a link is refused)");
    package.add_flag("--no-uninstaller", line.package.noUninstaller, "Carry no Uninstall.exe (the setup leaves none)");
    CLI::Option* signWith = package.add_option("--sign", d.sign, "Sign the setup and its uninstaller (Authenticode) with this certificate and key")
        ->expected(2)
        ->type_name("CERT KEY");
    CLI::Option* pkcs12 = package.add_option("--pkcs12", line.package.signing.pkcs12, "Sign with the certificate and key of this PKCS#12 file")
        ->type_name("FILE")
        ->excludes(signWith);
    package.add_option("--sign-command", line.package.signing.command,
                       "Sign by running CMD with the file's path added (a hardware or cloud key, signtool)")
        ->type_name("CMD")
        ->excludes(signWith)
        ->excludes(pkcs12);
    AddJobs(package, line.package.jobs);
    package.add_option("FOLDER", line.package.input, "The folder whose files the setup installs, or an archive made before")
        ->required();
    package.add_option("OUT", line.package.output, "The setup to write (an existing one only with -f)")->required();

    d.commands[static_cast<int>(TCommand::Create)] = &create;
    d.commands[static_cast<int>(TCommand::List)] = &list;
    d.commands[static_cast<int>(TCommand::Test)] = &test;
    d.commands[static_cast<int>(TCommand::Extract)] = &extract;
    d.commands[static_cast<int>(TCommand::Encode)] = &encode;
    d.commands[static_cast<int>(TCommand::Decode)] = &decode;

    CLI::App& verify =
        *app.add_subcommand("verify", "Compare a folder with the entries: missing, resized and changed files");
    verify.add_flag("--extra", line.verify.extra, "Also the files in DIR (and its folders) that no entry names");
    AddKey(verify, line.verify.key, "Key of a locked archive");
    AddJobs(verify, line.verify.jobs);
    AddArchive(verify, line.verify.archive);
    verify.add_option("DIR", line.verify.folder, "The folder to compare, as the archive would be extracted into it")
        ->required();
    AddNames(verify, line.verify.names, "compare");
    d.commands[static_cast<int>(TCommand::Verify)] = &verify;
    d.commands[static_cast<int>(TCommand::Info)] = &info;
    d.commands[static_cast<int>(TCommand::Package)] = &package;
}

}  // namespace

std::optional<int> ReadCommandLine(int argc, const char* const* argv, TCommandLine& line, TConsole& console) {
    TDefinitions d;
    Define(d, line);
    // A first word that is no option and no command: say so, and which commands there are.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : d.commands) known = known || command->get_name() == argv[1];
        if (!known) {
            console.Error(std::string("unknown command '") + argv[1] + "'");
            std::fputs("The commands are:\n", stderr);
            for (const CLI::App* command : d.commands)
                std::fprintf(stderr, "  %-8s %s\n", command->get_name().c_str(), command->get_description().c_str());
            std::fputs("Run with --help for more information.\n", stderr);
            return kExitUsage;
        }
    }
    try {
        d.app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return d.app.exit(e);
    } catch (const CLI::ParseError& e) {
        console.Error(e.what());
        std::fputs("Run with --help for more information.\n", stderr);
        return kExitUsage;
    }
    for (int c = 0; c < static_cast<int>(std::size(d.commands)); ++c)
        if (d.commands[c]->parsed()) line.command = static_cast<TCommand>(c);
    line.createKeyGiven = d.createKey->count() > 0;
    line.decode.haveCount = d.decodeCount->count() > 0;
    TSigning& signing = line.package.signing;
    if (d.sign.size() == 2) {
        signing.kind = TSigning::TKind::CertAndKey;
        signing.certificate = d.sign[0];
        signing.key = d.sign[1];
    } else if (!signing.pkcs12.empty()) {
        signing.kind = TSigning::TKind::Pkcs12;
    } else if (!signing.command.empty()) {
        signing.kind = TSigning::TKind::Command;
    }
    return std::nullopt;
}

}  // namespace kirv
