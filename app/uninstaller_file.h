// The uninstaller that a setup carries and leaves in the installation folder. The build
// (kirv_add_setup, app/CMakeLists.txt) makes the product's Uninstall.exe with the setup's
// own identity resources and embeds it in setup.exe as a resource; at the end of an
// installation the setup writes it out beside the installed files and their record
// (SaveInstallation, app/install_logic.h). Portable: the bytes come through the resource
// seam and go through the file-system seam.
#pragma once

#include <cstdint>
#include <string>

#include "app/uninstall_entry.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/resources.h"

namespace app {

namespace texts {
// The resource: type RCDATA (10), name "UNINSTALLER", the bytes of Uninstall.exe.
inline constexpr const char* kUninstallerResourceType = "#10";
inline constexpr const char* kUninstallerResourceName = "UNINSTALLER";
// The name it is written under before it takes its own (texts::kUninstaller).
inline constexpr const char* kUninstallerPartName = "Uninstall.exe.part";
}  // namespace texts

// The uninstaller could not be written into the installation folder: its path and the
// system's reason.
class EUninstallerWrite : public runtime::Exception {
public:
    EUninstallerWrite(const std::string& path, std::uint32_t error)
        : Exception("The uninstaller \"", path, "\" cannot be written: ", runtime::EInOutError::MessageFor(error)) {}
};

// Writes the uninstaller that the program carries (the resource above) into the folder
// as Uninstall.exe, over the one an earlier installation left there. The bytes go first
// into Uninstall.exe.part beside it (a part left by an earlier run that broke off is
// replaced), which then takes the name (PutFileIn, app/install_record.h): a failure on the way (a full disk, a folder
// that may not be written, an earlier uninstaller that is running) leaves the earlier
// Uninstall.exe as it was and no part behind, and raises EUninstallerWrite. False, with
// nothing written, for a program that carries no uninstaller (a setup built without
// one, as the size measurement's setup_empty).
bool WriteUninstaller(runtime::IResourceSource& resources, runtime::IFileSystem& fileSystem,
                      const std::string& folder);

}  // namespace app
