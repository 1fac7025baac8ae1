// The program block of Uninstall.exe (app/uninstall_relay.h tells its two halves): the
// command line read first; in the installation folder the uninstaller hands the work to
// its temporary copy and returns the copy's exit code; the copy asks, removes the
// installation and then the uninstaller. /S: no window at all; /LOG=FILE logs the copy's
// run (and the original's failures, when it has to end without a copy).
#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/install_logic.h"
#include "app/library_search.h"
#include "app/ole_session.h"
#include "app/product_info.h"
#include "app/progress_form.h"
#include "app/setup_command_line.h"
#include "app/setup_log.h"
#include "app/setup_log_file.h"
#include "app/setup_outcome.h"
#include "app/shell_links.h"
#include "app/shell_links_win32.h"
#include "app/uninstall_command_line.h"
#include "app/uninstall_relay.h"
#include "app/uninstall_relay_win32.h"
#include "app/uninstall_run.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"
#include "runtime/resources.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

namespace {

// The progress dialog of the uninstall: the setup's look, "Removing Files". It has no
// Cancel: once the question is answered Yes, an uninstall left half done would be worse
// than either end; the dialog does not close until the removal is over.
class TfrmUninstall final : public TProgressForm {
public:
    TfrmUninstall() : TProgressForm("TfrmUninstall", texts::kRemovingFiles) {
        btnCopyCancel.Hide();
        OnCloseQuery = toolkit::Bind<&TfrmUninstall::FormCloseQuery>(this);
    }
    void FormCloseQuery(toolkit::TObject*, bool& canClose) { canClose = false; }
};

// The windows of an interactive run, on the toolkit.
class TWindows final : public IUninstallWindows, private IUninstallProgress {
public:
    bool Ask(const std::string& text) override {
        return toolkit::MessageDlg(text.c_str(), toolkit::TMsgDlgType::mtConfirmation,
                                   toolkit::TMsgDlgButtons::mbYesNo) == toolkit::mrYes;
    }
    IUninstallProgress& ShowProgress() override {
        toolkit::Application.CreateForm(form_);
        form_->Show();
        toolkit::Application.ProcessMessages();
        return *this;
    }
    void HideProgress() override {
        toolkit::Application.DestroyForm(form_);
        form_ = nullptr;
    }
    void ShowMessage(const std::string& text) override { toolkit::ShowMessage(text.c_str()); }
    void ShowError(const std::string& text) override { toolkit::Application.ShowException(text.c_str()); }

private:
    void ShowFileText(const std::string& text) override { form_->Label1.SetCaption(text.c_str()); }
    void ShowProgress(int percent) override { form_->Gauge1.SetProgress(percent); }
    void ProcessMessages() override { toolkit::Application.ProcessMessages(); }

    TfrmUninstall* form_ = nullptr;
};

// A silent run shows nothing, the system's own boxes neither.
void SilenceSystemBoxes() { ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX); }

void StartWindows() {
    toolkit::Application.Initialize();
    toolkit::Application.SetTitle(texts::kUninstallTitle);
}

// The log's last line; the exit code.
int EndLog(ISetupLog& log, TOutcome outcome) {
    log.Line(LogEndLine(outcome, ExitCode(outcome), texts::kLogUninstallEnd));
    return ExitCode(outcome);
}

// The original's end without a copy: the reason logged (the log opened only now: the copy
// would have written it) and, in an interactive run, shown.
int EndWithoutCopy(const TUninstallCommandLine& command, const std::string& logLine, const std::string& shown,
                   TOutcome outcome) {
    if (!command.logFile.empty()) {
        try {
            TLogFile log(runtime::PlatformFileSystem(), command.logFile, AnsiToUtf8);
            log.Line(logLine);
            EndLog(log, outcome);
        } catch (const std::exception&) {
            // Nowhere to write it: the box and the exit code still tell.
        }
    }
    if (!command.silent) {
        StartWindows();
        toolkit::MessageDlg(shown.c_str(), toolkit::TMsgDlgType::mtError, toolkit::TMsgDlgButtons::mbOK);
    }
    return ExitCode(outcome);
}

// The copy's run, over the folder it was handed.
int RunCopy(const TUninstallCommandLine& command, std::string_view arguments, TWin32Relay& relay) {
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    TProductInfo product;
    product.Read(runtime::PlatformResources());
    const std::string& folder = command.handOver->folder;
    if (!command.silent) StartWindows();

    std::optional<TLogFile> file;
    ISetupLog* log = &NoLog();
    TUninstallRun run;
    try {
        if (!command.logFile.empty()) log = &file.emplace(fs, command.logFile, AnsiToUtf8);
        log->Line(UninstallStartLine(product, relay.ProgramPath(), folder, std::string(arguments)));
        // OLE for the shell link object that tells where the shortcut points.
        const TOleSession ole;
        TWin32ShellLinkPlatform platform;
        const TShellLinks links(platform, runtime::UserRegistry());
        TShellLinkTargets shortcuts(links);
        const runtime::WritableRegistryFactory registry = runtime::SystemRegistry();
        TRegistryEntry entry(registry, product);
        if (command.silent) {
            TNoWindows none;
            run = RunUninstall(folder, fs, none, entry, shortcuts, *log);
        } else {
            TWindows windows;
            run = RunUninstall(folder, fs, windows, entry, shortcuts, *log);
        }
    } catch (const std::exception& e) {
        log->Line(ErrorLine(e.what()));
        if (!command.silent) toolkit::Application.ShowException(e.what());
        run = TUninstallRun{};
    }
    FinishCopy(relay, fs, folder, ExitCode(run.outcome), run.uninstallerGoes, run.foldersLeft, *log);
    return EndLog(*log, run.outcome);
}

int Run() {
    const std::string_view arguments = ArgumentsOf(::GetCommandLineA());
    const TUninstallCommandLine command = ReadUninstallCommandLine(arguments);
    if (command.silent) SilenceSystemBoxes();
    if (!command.problem.empty()) {
        // Made by a person, never by the original (which hands over only what it read
        // without a problem): nothing removed.
        return EndWithoutCopy(command, CommandLineProblem(command.problem),
                              CommandLineHelp(command.problem, kUninstallHelpSwitches), TOutcome::BadCommandLine);
    }
    TWin32Relay relay(command.handOver);
    if (command.handOver) return RunCopy(command, arguments, relay);
    try {
        return RunThroughCopy(relay, runtime::PlatformFileSystem(), arguments);
    } catch (const ECopyWithoutCode& e) {
        // The copy's own log (if it got so far) says what it did: it stays as it is.
        TUninstallCommandLine unlogged = command;
        unlogged.logFile.clear();
        return EndWithoutCopy(unlogged, ErrorLine(e.what()), e.what(), TOutcome::Failed);
    } catch (const std::exception& e) {
        return EndWithoutCopy(command, ErrorLine(e.what()), e.what(), TOutcome::Failed);
    }
}

}  // namespace

}  // namespace app

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    app::RestrictLibrarySearch();
    try {
        return app::Run();
    } catch (...) {
        return app::ExitCode(app::TOutcome::Failed);
    }
}
