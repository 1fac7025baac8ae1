// The product's Apps & features entry: the key
// Software\Microsoft\Windows\CurrentVersion\Uninstall\<Id> below HKEY_LOCAL_MACHINE (its
// 32-bit view) for a machine-wide setup, below HKEY_CURRENT_USER for a user's
// (TProductInfo::Scope). The setup writes it once the files are in place, reads it back to
// propose an installed product's folder and to compare its version, and the uninstaller
// removes it. Portable, over the registry seam.
//
// The values, each written by the setup:
//
//     DisplayName           REG_SZ     the title ("Quillon 2.03")
//     DisplayVersion        REG_SZ     the version ("2.03")
//     Publisher             REG_SZ     the company ("Kestrova, Inc.")
//     InstallLocation       REG_SZ     the installation folder, as installed into
//     UninstallString       REG_SZ     "FOLDER\Uninstall.exe", quoted
//     QuietUninstallString  REG_SZ     the same followed by " /S"
//     DisplayIcon           REG_SZ     FOLDER\PROGRAM, the installed program; without one
//                                      the uninstaller (unquoted)
//     EstimatedSize         REG_DWORD  the installed files' size in KB (1024 bytes), rounded up
//     InstallDate           REG_SZ     the day of the installation, YYYYMMDD
//     NoModify, NoRepair    REG_DWORD  1: the entry offers neither
//     URLInfoAbout          REG_SZ     the product's web page, only when it has one
//
// An installation over an earlier one of the same id replaces its entry whole: the key is
// removed and written again, so no value of the earlier one stays.
#pragma once

#include <cstdint>
#include <string>

#include "app/product_info.h"
#include "runtime/registry.h"

namespace app {

namespace texts {
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The uninstaller, in the installation folder, and its switch for a run without windows.
inline constexpr const char* kUninstaller = "Uninstall.exe";
inline constexpr const char* kQuietSwitch = " /S";
// A setup older than the installed product: the question of an interactive run, and the
// line that a silent run logs as it ends (exit code 1638). The first %s is the installed
// version, the second this setup's.
inline constexpr const char* kOlderVersionQuestion =
    "A newer version of this product (%s) is already installed. Do you want to install version %s over it?";
inline constexpr const char* kOlderVersionRefused =
    "A newer version of this product (%s) is already installed: version %s is not installed over it.";
}  // namespace texts

// What the entry records of one installation.
struct TInstallation {
    std::string folder;       // the installation folder
    std::uint64_t bytes = 0;  // the size of the files installed
    // The local date of the installation.
    int year = 0, month = 0, day = 0;
};

// What an existing entry of the product's id says; all empty when there is none. A value
// of another type than a string reads as missing.
struct TInstalledEntry {
    bool found = false;
    std::string location;  // InstallLocation
    std::string version;   // DisplayVersion
};

// The root that the product's entry lies below.
runtime::TRegistryRoot EntryRoot(const TProductInfo& product);
// The entry's key below its root. An Id that names no key of its own (empty, or with a
// backslash, which would lead below another key) raises EUninstallEntry.
std::string EntryKey(const TProductInfo& product);

// Writes the product's entry (over an existing one of its id, above). The registry's
// refusals (a setup without an administrator's rights, say) raise ERegistryException.
void WriteUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product,
                         const TInstallation& installation);
// Reads the entry of the product's id, if there is one.
TInstalledEntry ReadUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product);
// Removes the entry of the product's id (for the uninstaller); false when there was none.
// The registry's refusals raise ERegistryException.
bool RemoveUninstallEntry(const runtime::WritableRegistryFactory& registry, const TProductInfo& product);

// Whether this setup's product is older than the installed one (app/version_numbers.h):
// the interactive run asks kOlderVersionQuestion, the silent one ends with 1638.
bool OlderThanInstalled(const TProductInfo& product, const TInstalledEntry& installed);
// One of the two texts above with the installed version and this setup's put in.
std::string OlderVersionText(const char* text, const TProductInfo& product, const TInstalledEntry& installed);

// The product's Id cannot name its entry.
class EUninstallEntry : public runtime::Exception {
public:
    explicit EUninstallEntry(const std::string& id)
        : Exception("The product's id \"", id, "\" names no key of the Apps & features entries") {}
};

}  // namespace app
