#include "app/silent_install.h"

#include <cstring>

namespace app {

bool SilentAnswer(const char* question, const std::string& destDir) {
    return std::strcmp(question, texts::kBackupQuestion) == 0 || std::strcmp(question, texts::kShortcutQuestion) == 0 ||
           FormatText(texts::kCreateFolderQuestion, destDir) == question;
}

void TSilentView::ShowEntryText(const std::string& text) { log_.Line(text); }

bool TSilentView::Ask(const char* text, TQuestionType) {
    log_.Line(AnswerLine(text, true));
    return true;
}

bool TSilentSteps::ExtractFiles() { return extraction_.Run(destDir_, backupWanted_, fileCount_, destDirSlash_); }

std::string TSilentSteps::AddStartMenuShortcut() {
    std::string shortcut = app::AddStartMenuShortcut(system_.shellLinks, destDirSlash_, product_);
    record_.AddShortcut(shortcut, destDirSlash_ + product_.ProgramFile);
    return shortcut;
}

void TSilentSteps::SaveInstallRecord(bool destinationMade) {
    SaveInstallation(fs_, system_.resources, record_, destinationMade);
}

TInstalledEntry TSilentSteps::InstalledEntry() { return ReadUninstallEntry(system_.registry, product_); }

void TSilentSteps::RegisterInstallation() {
    WriteUninstallEntry(system_.registry, product_,
                        TInstallation{destDir_, extraction_.InstalledBytes(), system_.year, system_.month, system_.day});
}

TOutcome SilentInstall(const std::string& destination, runtime::IFileSystem& fileSystem, codec::TArchiveCodec& codec,
                       const TSilentSystem& system, const TProductInfo& product, ISetupLog& log) {
    TSilentView view(log);
    TInstallRecord record = NewInstallRecord(product);
    TExtraction extraction(codec, fileSystem, view, product, &record, log);
    codec.OnShowProgress = runtime::Bind<&TExtraction::ShowProgress>(&extraction);
    struct TUnbind {
        codec::TArchiveCodec& codec;
        ~TUnbind() { codec.OnShowProgress = nullptr; }
    } unbind{codec};
    std::string destDir;
    bool backupWanted = false;
    TSilentSteps steps(extraction, fileSystem, record, system, product, destDir, backupWanted);
    try {
        return InstallSequence(destination, fileSystem, steps, product, destDir, backupWanted, log);
    } catch (...) {
        // The sequence has logged the message.
        return TOutcome::Failed;
    }
}

}  // namespace app
