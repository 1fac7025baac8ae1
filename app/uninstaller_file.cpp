#include "app/uninstaller_file.h"

#include <memory>

namespace app {

bool WriteUninstaller(runtime::IResourceSource& resources, runtime::IFileSystem& fs, const std::string& folder) {
    const runtime::ResourceResult found =
        resources.Open(texts::kUninstallerResourceType, texts::kUninstallerResourceName, "");
    if (found.status != runtime::ResourceStatus::Ok) return false;

    const std::string slash = folder.empty() || folder.back() == '\\' ? folder : folder + '\\';
    const std::string target = slash + texts::kUninstaller;
    const auto systemReason = [&] { return runtime::EInOutError(fs.LastError()).Message(); };
    const std::unique_ptr<runtime::TFolder> held = fs.OpenFolder(nullptr, slash, false);
    if (!held) throw EUninstallerWrite(target, systemReason());
    if (fs.ReadAttributesIn(*held, texts::kUninstallerPartName) >= 0) fs.EraseFileIn(*held, texts::kUninstallerPartName);

    std::string reason;
    {
        const std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileIn(*held, texts::kUninstallerPartName);
        if (!file) throw EUninstallerWrite(target, systemReason());
        try {
            file->WriteBuffer(found.data, found.size);
        } catch (const runtime::EWriteError& e) {
            reason = e.Message();
        }
    }  // closed before it is renamed or erased
    if (reason.empty() && !fs.ReplaceFileIn(*held, texts::kUninstallerPartName, texts::kUninstaller))
        reason = systemReason();
    if (!reason.empty()) {
        fs.EraseFileIn(*held, texts::kUninstallerPartName);
        throw EUninstallerWrite(target, reason);
    }
    return true;
}

}  // namespace app
