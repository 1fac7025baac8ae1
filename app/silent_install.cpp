#include "app/silent_install.h"

#include <cstring>

namespace app {

bool SilentAnswer(const char* question) { return std::strcmp(question, texts::kReadmeQuestion) != 0; }

void TSilentView::ShowEntryText(const std::string& text) { log_.Line(text); }

bool TSilentView::Ask(const char* text, TQuestionType) {
    const bool yes = SilentAnswer(text);
    log_.Line(AnswerLine(text, yes));
    return yes;
}

bool TSilentSteps::ExtractFiles() { return extraction_.Run(destDir_, backupWanted_, fileCount_, destDirSlash_); }

std::string TSilentSteps::AddStartMenuShortcut() { return app::AddStartMenuShortcut(links_, destDirSlash_, product_); }

TOutcome SilentInstall(const std::string& destination, runtime::IFileSystem& fileSystem, codec::TArchiveCodec& codec,
                       const TShellLinks& shellLinks, const TProductInfo& product, ISetupLog& log) {
    TSilentView view(log);
    TExtraction extraction(codec, fileSystem, view, product);
    codec.OnShowProgress = runtime::Bind<&TExtraction::ShowProgress>(&extraction);
    struct TUnbind {
        codec::TArchiveCodec& codec;
        ~TUnbind() { codec.OnShowProgress = nullptr; }
    } unbind{codec};
    std::string destDir;
    bool backupWanted = false;
    TSilentSteps steps(extraction, shellLinks, product, destDir, backupWanted);
    try {
        return InstallSequence(destination, fileSystem, steps, product, destDir, backupWanted, log);
    } catch (...) {
        // The sequence has logged the message.
        return TOutcome::Failed;
    }
}

}  // namespace app
