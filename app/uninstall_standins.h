// What Uninstall.exe takes from parts of the feature that are built beside it, in the
// small form it calls them by, each with a stand-in body (uninstall_standins.cpp) until
// those parts are merged:
//
// - TPlainLogFile: the setup's log file (app/setup_log_file.h, TLogFile: UTF-8, CR LF);
// - TInstallationRemoval: the uninstall's decisions over the installation's record
//   (app/uninstall_logic.h), which remove the files, the backups put back, the shortcut,
//   the folders and the record, and the Apps & features entry through
//   app/uninstall_entry.h's RemoveUninstallEntry.
#pragma once

#include <memory>
#include <string>

#include "app/product_info.h"
#include "app/setup_log.h"
#include "app/uninstall_run.h"
#include "runtime/file_system.h"

namespace app {

// The log file that /LOG=FILE names, created (or emptied); raises an exception naming
// the file when it cannot be.
class TPlainLogFile final : public ISetupLog {
public:
    TPlainLogFile(runtime::IFileSystem& fileSystem, const std::string& path);
    void Line(const std::string& text) override;

private:
    std::unique_ptr<runtime::TFileStream> file_;
};

// The removal of the installation in that folder.
class TInstallationRemoval final : public IInstallationRemoval {
public:
    TInstallationRemoval(runtime::IFileSystem& fileSystem, const TProductInfo& product, std::string folder)
        : fs_(fileSystem), product_(product), folder_(std::move(folder)) {}

    TRemovalResult Remove(IUninstallProgress& progress, ISetupLog& log) override;

private:
    runtime::IFileSystem& fs_;
    const TProductInfo& product_;
    std::string folder_;
};

}  // namespace app
