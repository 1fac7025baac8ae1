// The known folders that a product's folder may begin with ({ProgramFiles}\Acme,
// {LocalAppData}\Programs\Acme), resolved on the user's machine as the setup starts, and
// the folder a setup proposes. Portable over a small lookup; the Win32 lookup is
// SystemKnownFolders (app/known_folders_win32.cpp).
#pragma once

#include <string>

#include "app/product_info.h"

namespace app {

enum class TKnownFolder {
    // The Program Files folder that a 32-bit program gets (on 64-bit Windows, Program
    // Files (x86)).
    ProgramFiles,
    // The running user's local application data (C:\Users\NAME\AppData\Local).
    LocalAppData,
};

// How a folder names a known folder: the form, followed by the end or a backslash.
struct TKnownFolderForm {
    const char* form;
    TKnownFolder folder;
};
inline constexpr TKnownFolderForm kKnownFolderForms[] = {
    {"{ProgramFiles}", TKnownFolder::ProgramFiles},
    {"{LocalAppData}", TKnownFolder::LocalAppData},
};

// The system's known folders.
class IKnownFolders {
public:
    IKnownFolders() = default;
    IKnownFolders(const IKnownFolders&) = delete;
    IKnownFolders& operator=(const IKnownFolders&) = delete;

    // The folder's full path on this machine, without a trailing backslash; empty when
    // the system knows none.
    virtual std::string Path(TKnownFolder folder) = 0;

protected:
    ~IKnownFolders() = default;
};

// The form that the path begins with, or null.
const TKnownFolderForm* KnownFolderForm(const std::string& path);

// The path with the known folder it begins with replaced by that folder's path; a path
// without one, or whose folder the system does not know, as it is.
std::string ResolveKnownFolder(const std::string& path, IKnownFolders& folders);

// The folder that the destination panel proposes, and the silent installation's default:
// the installed entry's InstallLocation when there is one (an upgrade installs where the
// product is), else the product's Destination with its known folder resolved.
std::string DefaultDestination(const TProductInfo& product, const std::string& installedLocation,
                               IKnownFolders& folders);

// The system's known folders (Windows only).
IKnownFolders& SystemKnownFolders();

}  // namespace app
