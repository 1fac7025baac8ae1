#include "app/uninstall_run.h"

#include <exception>

#include "app/install_logic.h"

namespace app {

namespace {

struct TEndRow {
    TUninstallEnd end;
    int exitCode;
    const char* words;
};

constexpr TEndRow kEnds[] = {
    {TUninstallEnd::Completed, 0, "completed"},                                // ERROR_SUCCESS
    {TUninstallEnd::Cancelled, 1602, "cancelled"},                             // ERROR_INSTALL_USEREXIT
    {TUninstallEnd::Failed, 1603, "failed"},                                   // ERROR_INSTALL_FAILURE
    {TUninstallEnd::BadCommandLine, 1639, "the command line is not understood"},  // ERROR_INVALID_COMMAND_LINE
};

const TEndRow& RowOf(TUninstallEnd end) {
    for (const TEndRow& row : kEnds)
        if (row.end == end) return row;
    return kEnds[2];
}

void AddList(std::string& text, const char* heading, const std::vector<std::string>& files) {
    if (files.empty()) return;
    text += "\n\n";
    text += heading;
    for (const std::string& file : files) {
        text += '\n';
        text += file;
    }
}

}  // namespace

int UninstallExitCode(TUninstallEnd end) { return RowOf(end).exitCode; }

const char* UninstallEndWords(TUninstallEnd end) { return RowOf(end).words; }

std::string CompletionMessage(const TProductInfo& product, const TRemovalResult& result) {
    const bool all = result.changed.empty() && result.inUse.empty();
    std::string text = FormatText(all ? texts::kUninstallComplete : texts::kUninstallPartly, product.Title);
    AddList(text, texts::kChangedFilesLeft, result.changed);
    AddList(text, texts::kInUseFilesLeft, result.inUse);
    return text;
}

TUninstallRun RunUninstall(const TProductInfo& product, IUninstallWindows& windows, IInstallationRemoval& removal,
                           ISetupLog& log) {
    const std::string question = FormatText(texts::kUninstallQuestion, product.Title);
    const bool yes = windows.Ask(question);
    log.Line((yes ? texts::kLogUninstallYes : texts::kLogUninstallNo) + question);
    if (!yes) return {TUninstallEnd::Cancelled, false};

    TRemovalResult result;
    try {
        IUninstallProgress& progress = windows.ShowProgress();
        try {
            result = removal.Remove(progress, log);
        } catch (...) {
            windows.HideProgress();
            throw;
        }
        windows.HideProgress();
    } catch (const std::exception& e) {
        log.Line(texts::kLogError + std::string(e.what()));
        windows.ShowError(e.what());
        return {TUninstallEnd::Failed, false};
    }
    for (const std::string& file : result.changed) log.Line(texts::kLogChangedLeft + file);
    for (const std::string& file : result.inUse) log.Line(texts::kLogInUseLeft + file);
    windows.ShowMessage(CompletionMessage(product, result));
    if (!result.inUse.empty()) return {TUninstallEnd::Failed, false};
    return {TUninstallEnd::Completed, true};
}

std::string UninstallStartLine(const TProductInfo& product, const std::string& program, const std::string& folder,
                               const std::string& arguments) {
    return product.Title + std::string(texts::kLogUninstallStart) + program + texts::kLogUninstallFolder + folder +
           texts::kLogUninstallArguments + (arguments.empty() ? texts::kLogNoArguments : arguments);
}

std::string UninstallEndLine(TUninstallEnd end) {
    return texts::kLogUninstallEnd + std::string(UninstallEndWords(end)) + texts::kLogExitCode +
           std::to_string(UninstallExitCode(end));
}

}  // namespace app
