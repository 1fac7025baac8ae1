/*
 * Goes from resource to disk in one pass: a lookup, the folder opened and held, then the
 * replacement by way of a part file.
 */
#include "app/uninstaller_file.h"

#include <memory>

#include "app/install_record.h"
#include "app/main_layout.h"

namespace app {

bool WriteUninstaller(runtime::IResourceSource& resources, runtime::IFileSystem& fs, const std::string& folder) {
    const runtime::ResourceResult found =
        resources.Open(texts::kUninstallerResourceType, texts::kUninstallerResourceName, "");
    if (found.status != runtime::ResourceStatus::Ok) return false;
    const std::string slash = WithBackslash(folder);
    const std::unique_ptr<runtime::TFolder> held = fs.OpenFolder(nullptr, slash, false);
    // Read at once, before another file-system call could replace it; with no folder, PutFileIn is
    // skipped and this value reaches the exception.
    std::uint32_t error = held ? 0 : fs.LastError();
    if (!held || !PutFileIn(fs, *held, texts::kUninstallerPartName, texts::kUninstaller, found.data,
                            static_cast<std::size_t>(found.size), error))
        throw EUninstallerWrite(slash + texts::kUninstaller, error);
    return true;
}

}  // namespace app
