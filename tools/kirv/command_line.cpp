#include "tools/kirv/command_line.h"

#include <new>

#include "runtime/exception.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/options.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Runs the command that `line` gives; usage and fatal errors leave as exceptions.
int RunCommand(TCommandLine& line, TConsole& console, const TExtractTarget* target) {
    switch (line.command) {
        case TCommand::Create:
            if (line.createKeyGiven && line.create.key <= 0) throw EKeyCannotLock();
            return RunCreate(line.create, console);
        case TCommand::List:
            line.list.form = line.listLong ? TListForm::Long : line.listNames ? TListForm::Names : TListForm::Table;
            return RunList(line.list, console);
        case TCommand::Test:
            return RunTest(line.test, console);
        case TCommand::Extract:
            line.extract.existing = line.extractForce ? TExisting::Replace
                                    : line.extractKeep ? TExisting::Keep
                                                       : TExisting::Refuse;
            return target != nullptr ? RunExtract(line.extract, console, *target) : RunExtract(line.extract, console);
        case TCommand::Encode:
            return RunEncode(line.encode, console);
        case TCommand::Decode:
            return RunDecode(line.decode, console);
        case TCommand::Verify:
            return target != nullptr ? RunVerify(line.verify, console, *target) : RunVerify(line.verify, console);
        case TCommand::Info:
            return RunInfo(line.info, console);
        case TCommand::Package:
            return RunPackage(line.package, console);
    }
    return kExitUsage;
}

// Reads the command line and runs its command; returns the exit status, every error
// reported. A failed write to the output is among them: `outputReported` tells so.
// `failure` is the command's status for an error that ends it.
int Run(int argc, const char* const* argv, TConsole& console, const TExtractTarget* target, bool& outputReported,
        int& failure) {
    TCommandLine line;
    if (const std::optional<int> done = ReadCommandLine(argc, argv, line, console)) return *done;
    // verify tells a difference (1) from an error (2).
    if (line.command == TCommand::Verify) failure = kVerifyTrouble;
    if (line.progress || line.noProgress) console.ShowProgress(line.progress);
    if (line.quiet || line.verbose)
        console.SetVerbosity(line.quiet ? TConsole::TVerbosity::Quiet : TConsole::TVerbosity::Verbose);
    try {
        return RunCommand(line, console, target);
    } catch (const EUsage& e) {
        console.Error(e.Message());
        return kExitUsage;
    } catch (const EOutputFailed& e) {
        console.Error(e.Message());
        outputReported = true;
    } catch (const runtime::Exception& e) {
        console.Error(e.Message());
    } catch (const std::bad_alloc&) {
        console.Error(runtime::EOutOfMemory().Message());
    } catch (const std::exception& e) {
        console.Error(e.what());
    }
    return failure;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, TConsole& console, const TExtractTarget* target) {
    bool outputReported = false;
    int failure = kExitData;
    const int status = Run(argc, argv, console, target, outputReported, failure);
    if (outputReported) return failure;
    // Whatever the command printed must have reached standard output.
    try {
        FinishStandardOutput();
    } catch (const EOutputFailed& e) {
        console.Error(e.Message());
        return failure;
    }
    return status;
}

}  // namespace kirv
