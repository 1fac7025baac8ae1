// The installation without a window (setup.exe /S): the installation sequence and its
// extraction with the steps and the view below, which show nothing and answer every
// question as a silent installation does: Yes to the folder, the backup, the kept file
// and the shortcut, No to the README; no completion message. What the windows would show
// goes to the log instead. Portable: the native tests run it over the memory file system.
#pragma once

#include <cstdint>
#include <string>

#include "app/install_logic.h"
#include "app/setup_log.h"
#include "app/setup_outcome.h"
#include "app/shell_links.h"
#include "codec/archive_codec.h"
#include "runtime/file_system.h"
#include "runtime/registry.h"
#include "runtime/resources.h"

namespace app {

// The silent answer to a question of the sequence: Yes to making the destination folder,
// to the backup and to the shortcut; No to the README and to any question it does not
// know (the answer that changes nothing).
bool SilentAnswer(const char* question, const std::string& destDir);

// The progress dialog's part without a dialog: each entry's line goes to the log (with
// no screen to spare, every update is due: its clock moves on by the pace's interval at
// each reading); its one question, whether to keep the existing kept file, is answered
// Yes and logged with its answer.
class TSilentView final : public IExtractionView {
public:
    explicit TSilentView(ISetupLog& log) : log_(log) {}

    void ShowEntryText(const std::string& text) override;
    void ShowProgress(int) override {}
    bool Ask(const char* text, TQuestionType type) override;
    void ProcessMessages() override {}
    std::uint32_t Milliseconds() override { return now_ += TScreenPace::kInterval; }
    bool QuitRequested() override { return false; }

private:
    ISetupLog& log_;
    std::uint32_t now_ = 0;
};

// What a silent installation reaches of the system besides files: the shell links of the
// shortcut, the registry of the Apps & features entry, the program's resources (the
// uninstaller it carries), and the day it is installed on.
struct TSilentSystem {
    const TShellLinks& shellLinks;
    const runtime::WritableRegistryFactory& registry;
    runtime::IResourceSource& resources;
    int year = 0, month = 0, day = 0;
};

// The sequence's steps without windows: questions answered silently, nothing shown, the
// extraction run at once, the shortcut made through the shell links given, the entry
// written through the registry given, no program started (the README is declined).
class TSilentSteps final : public ISetupSteps {
public:
    // destDir and backupWanted: the values the sequence writes, which the extraction reads.
    TSilentSteps(TExtraction& extraction, runtime::IFileSystem& fileSystem, TInstallRecord& record,
                 const TSilentSystem& system, const TProductInfo& product, const std::string& destDir,
                 const bool& backupWanted)
        : extraction_(extraction), fs_(fileSystem), record_(record), system_(system), product_(product),
          destDir_(destDir), backupWanted_(backupWanted) {}

    bool Ask(const char* text, TQuestionType) override { return SilentAnswer(text, destDir_); }
    void ShowMessage(const char*) override {}
    void ShowRefusal(const char*) override {}
    std::vector<std::string> EntryNames() override { return ArchiveEntryNames(extraction_.Codec()); }
    void HideDestinationPanel() override {}
    void CreateProgressDialog() override {}
    bool ExtractFiles() override;
    void DestroyProgressDialog() override {}
    std::string AddStartMenuShortcut() override;
    void StartProgram(const std::string&) override {}
    std::string WindowsFolder() override { return {}; }
    TInstalledEntry InstalledEntry() override;
    void RegisterInstallation() override;
    void SaveInstallRecord(bool destinationMade) override;
    void Terminate() override {}
    bool QuitRequested() override { return false; }

    // What the extraction set: the number of entries and the destination with its backslash.
    std::int32_t FileCount() const { return fileCount_; }
    const std::string& DestDirSlash() const { return destDirSlash_; }

private:
    TExtraction& extraction_;
    runtime::IFileSystem& fs_;
    TInstallRecord& record_;
    const TSilentSystem& system_;
    const TProductInfo& product_;
    const std::string& destDir_;
    const bool& backupWanted_;
    std::int32_t fileCount_ = 0;
    std::string destDirSlash_;
};

// Installs the product's archive (the codec's resource) into the destination without a
// window, as setup.exe /S does: the outcome, Failed after an error, whose message is in
// the log. The codec must be made over the same file system.
TOutcome SilentInstall(const std::string& destination, runtime::IFileSystem& fileSystem, codec::TArchiveCodec& codec,
                       const TSilentSystem& system, const TProductInfo& product, ISetupLog& log);

}  // namespace app
