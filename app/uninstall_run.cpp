#include "app/uninstall_run.h"

#include <exception>

#include "app/install_logic.h"
#include "app/setup_log_file.h"
#include "app/uninstall_entry.h"

namespace app {

namespace {

// The uninstall's view on the uninstaller's windows: the question logged with its
// answer; the progress dialog shown with the first line of progress and hidden before a
// message (the completion, or why nothing was removed) or when the run ends.
class TWindowsView final : public IUninstallView {
public:
    TWindowsView(IUninstallWindows& windows, ISetupLog& log) : windows_(windows), log_(log) {}
    TWindowsView(const TWindowsView&) = delete;
    TWindowsView& operator=(const TWindowsView&) = delete;
    ~TWindowsView() { HideProgress(); }

    bool Ask(const std::string& text) override {
        const bool yes = windows_.Ask(text);
        log_.Line(AnswerLine(text.c_str(), yes));
        return yes;
    }
    void ShowProgress(const std::string& text, int value) override {
        if (progress_ == nullptr) progress_ = &windows_.ShowProgress();
        progress_->ShowFileText(text);
        progress_->ShowProgress(value);
        progress_->ProcessMessages();
    }
    void ShowMessage(const std::string& text) override {
        HideProgress();
        windows_.ShowMessage(text);
    }
    void HideProgress() {
        if (progress_ == nullptr) return;
        progress_ = nullptr;
        windows_.HideProgress();
    }

private:
    IUninstallWindows& windows_;
    ISetupLog& log_;
    IUninstallProgress* progress_ = nullptr;
};

TOutcome OutcomeOf(TUninstallResult result) {
    switch (result) {
    case TUninstallResult::Removed:
        return TOutcome::Completed;
    case TUninstallResult::Cancelled:
        return TOutcome::Cancelled;
    case TUninstallResult::Refused:
    case TUninstallResult::Partial:
        break;
    }
    return TOutcome::Failed;
}

}  // namespace

void TRegistryEntry::RemoveEntry(const std::string& productId) {
    TProductInfo product = product_;
    product.Id = productId.c_str();
    RemoveUninstallEntry(registry_, product);
}

TUninstallRun RunUninstall(const std::string& folder, runtime::IFileSystem& fs, IUninstallWindows& windows,
                           IUninstallEntry& entry, IShortcutTargets& shortcuts, ISetupLog& log) {
    TUninstallRun run;
    TWindowsView view(windows, log);
    try {
        TUninstallOutcome outcome = Uninstall(folder, fs, view, entry, shortcuts, log);
        run.outcome = OutcomeOf(outcome.result);
        run.uninstallerGoes = outcome.result == TUninstallResult::Removed;
        if (run.uninstallerGoes) run.foldersLeft = std::move(outcome.foldersLeft);
    } catch (const std::exception& e) {
        view.HideProgress();
        log.Line(ErrorLine(e.what()));
        windows.ShowError(e.what());
        run = TUninstallRun{};
    }
    return run;
}

std::string UninstallStartLine(const TProductInfo& product, const std::string& program, const std::string& folder,
                               const std::string& arguments) {
    return product.Title + std::string(texts::kLogUninstallStart) + program + texts::kLogUninstallFolder + folder +
           texts::kLogUninstallArguments + (arguments.empty() ? texts::kLogNoArguments : arguments);
}

}  // namespace app
