// The program block of setup.exe: the command line read first; with /S the installation
// without a window, which returns the exit code of its outcome; without it the setup
// window, which ends with 0 whatever happened. /LOG=FILE logs either.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/known_folders.h"
#include "app/library_search.h"
#include "app/main_form.h"
#include "app/ole_session.h"
#include "app/setup_command_line.h"
#include "app/setup_log_file.h"
#include "app/shell_links_win32.h"
#include "app/silent_install.h"
#include "codec/archive_codec.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"
#include "runtime/resources.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace {

// A silent run shows nothing, the system's own boxes neither: none for a drive without
// its medium or a file that cannot be opened, no crash dialog, and none from the C run
// time when the program is aborted (it writes to the standard error stream instead).
void SilenceSystemBoxes() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
}

// The run's log: the file that /LOG= names, made in `file`, or NoLog(); its first line is
// written at once. Raises app::ELogFileError when the file cannot be created.
app::ISetupLog& OpenLog(std::optional<app::TLogFile>& file, const app::TSetupCommandLine& command,
                        std::string_view arguments) {
    app::ISetupLog& log =
        command.logFile.empty() ? app::NoLog()
                                : file.emplace(runtime::PlatformFileSystem(), command.logFile, app::AnsiToUtf8);
    log.Line(app::LogStartLine(app::Product, toolkit::Application.ExeName(), arguments));
    return log;
}

// The log's last line; the exit code.
int EndLog(app::ISetupLog& log, app::TOutcome outcome, int exitCode) {
    log.Line(app::LogEndLine(outcome, exitCode));
    return exitCode;
}

// Without a window: nothing is shown, whatever happens; the outcome is the exit code.
int RunSilent(const app::TSetupCommandLine& command, std::string_view arguments) {
    std::optional<app::TLogFile> file;
    app::ISetupLog* log = nullptr;
    try {
        log = &OpenLog(file, command, arguments);
    } catch (...) {
        // The log file cannot be created: there is nowhere to tell why.
        return app::ExitCode(app::TOutcome::Failed);
    }
    app::TOutcome outcome = app::TOutcome::Failed;
    try {
        if (!command.problem.empty()) {
            log->Line(app::CommandLineProblem(command.problem));
            outcome = app::TOutcome::BadCommandLine;
        } else {
            runtime::IFileSystem& fileSystem = runtime::PlatformFileSystem();
            codec::TArchiveCodec codec(fileSystem, runtime::PlatformResources());
            app::TWin32ShellLinkPlatform platform;
            const app::TShellLinks links(platform, runtime::UserRegistry());
            const runtime::WritableRegistryFactory registry = runtime::SystemRegistry();
            SYSTEMTIME today;
            ::GetLocalTime(&today);
            const app::TSilentSystem system{links, registry, runtime::PlatformResources(), today.wYear, today.wMonth,
                                            today.wDay};
            // The folder the product proposes (an installed one's first), unless /D= names one.
            const std::string destination =
                command.destination.empty()
                    ? app::DefaultDestination(app::Product, app::ReadUninstallEntry(registry, app::Product).location,
                                              app::SystemKnownFolders())
                    : command.destination;
            outcome = app::SilentInstall(destination, fileSystem, codec, system, app::Product, *log);
        }
    } catch (...) {
        app::LogCurrentError(*log);
    }
    return EndLog(*log, outcome, app::ExitCode(outcome));
}

// The setup window, as it always was; a log file that cannot be created or a command
// line that cannot be read is said in an error box, and nothing is installed.
int RunInteractive(const app::TSetupCommandLine& command, std::string_view arguments) {
    return toolkit::Guarded(
        [&] {
            toolkit::Application.Initialize();
            toolkit::Application.SetTitle("Setup");
            std::optional<app::TLogFile> file;
            app::ISetupLog* log = nullptr;
            try {
                log = &OpenLog(file, command, arguments);
            } catch (const app::ELogFileError& e) {
                toolkit::Application.HandleException(e);
                return app::ExitCode(app::TOutcome::Failed);
            }
            if (!command.problem.empty()) {
                log->Line(app::CommandLineProblem(command.problem));
                toolkit::MessageDlg(app::CommandLineHelp(command.problem, app::kSetupSwitches).c_str(),
                                    toolkit::TMsgDlgType::mtError, toolkit::TMsgDlgButtons::mbOK);
                return EndLog(*log, app::TOutcome::BadCommandLine, app::ExitCode(app::TOutcome::BadCommandLine));
            }
            app::SetupLog = log;
            app::DestinationSwitch = command.destination;
            toolkit::Application.CreateForm(app::frmMain);
            toolkit::Application.Run();
            app::SetupLog = &app::NoLog();
            return EndLog(*log, app::InstallOutcome, app::kInteractiveExitCode);
        },
        app::kInteractiveExitCode);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    app::RestrictLibrarySearch();
    const std::string_view arguments = app::ArgumentsOf(::GetCommandLineA());
    const app::TSetupCommandLine command = app::ReadSetupCommandLine(arguments);
    if (command.silent) SilenceSystemBoxes();
    // OLE for the shortcut's shell link object, until the program returns its exit code.
    const app::TOleSession ole;
    // The product's texts and names (reading them raises nothing: a missing resource
    // leaves the sample's).
    app::Product.Read(runtime::PlatformResources());
    return command.silent ? RunSilent(command, arguments) : RunInteractive(command, arguments);
}
