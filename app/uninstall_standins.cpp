// Stand-ins (see uninstall_standins.h): each does the least that lets the uninstaller's
// own mechanics (the question, the progress dialog, the hand-over to its temporary copy,
// the self-removal, the exit codes) run and be tested until the real part is merged.
#include "app/uninstall_standins.h"

#include "runtime/exception.h"

namespace app {

// STAND-IN for the setup's TLogFile: each line as it comes, in the ANSI code page (not
// yet converted to UTF-8), ended by CR LF.
TPlainLogFile::TPlainLogFile(runtime::IFileSystem& fs, const std::string& path) : file_(fs.CreateFileStream(path)) {
    if (!file_) throw runtime::EFCreateError(path);
}

void TPlainLogFile::Line(const std::string& text) {
    const std::string line = text + "\r\n";
    file_->Write(line.data(), static_cast<std::int32_t>(line.size()));
}

// STAND-IN for the uninstall's decisions: removes nothing of the installation and leaves
// nothing, so that the uninstaller then removes itself (and the folder, when it held only
// the uninstaller).
TRemovalResult TInstallationRemoval::Remove(IUninstallProgress& progress, ISetupLog& log) {
    static_cast<void>(fs_);
    static_cast<void>(product_);
    log.Line("Stand-in: the installation's files in " + folder_ + " are left as they are");
    progress.ShowProgress(100);
    progress.ProcessMessages();
    return {};
}

}  // namespace app
