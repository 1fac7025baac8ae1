// The product's identity: the texts the setup shows and the names it installs by. The
// setup reads it at start from a resource of its own; the build writes that resource
// from the vendor's product description (tools/setup_product, docs/packaging.md).
// Without the resource every field keeps the sample product's value, Quillon 2.03.
//
// The resource: type RCDATA (10), name "PRODUCT". Its bytes are the fields of
// TProductInfo, in the order of kProductFields, each a string of Windows-1252 characters
// ended by one NUL byte (0x00), the next field right after that NUL:
//
//     Title NUL Caption NUL Welcome NUL Install NUL By NUL Complete NUL Destination NUL
//     FolderName NUL ShortcutName NUL ProgramFile NUL Readme NUL KeepFile NUL KeepQuestion NUL
//     Id NUL Version NUL Publisher NUL Url NUL Scope NUL
//
// A field may be empty (its NUL alone); an empty ProgramFile, Readme or KeepFile means
// none: that question is not asked; an empty Url means none. Destination may begin with a
// known folder, {ProgramFiles} or {LocalAppData} (app/known_folders.h), which the setup
// resolves on the user's machine. Scope is "user" for a setup that installs for the
// running user alone; any other text means the whole machine.
//
// Reading is safe for any bytes: a field without its NUL before the end, the fields after
// it, and fields missing at the end keep their sample values; a field longer than
// kMaxProductField bytes keeps its sample value and the reading goes on after its NUL;
// bytes after the last field are not read. New fields are only ever added at the end, so
// a setup reads the resource of a newer build, and the resource of an older build keeps
// the sample's values in the fields it lacks (the fields from Id on, those of the Apps &
// features entry, came later).
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "runtime/resources.h"

namespace app {

// The resource's type (RCDATA as a number, in the form the resource functions take)
// and name.
inline constexpr const char* kProductResourceType = "#10";
inline constexpr const char* kProductResourceName = "PRODUCT";
// The longest field the setup takes, in bytes without its NUL: a Windows path.
inline constexpr std::size_t kMaxProductField = 259;
inline constexpr std::size_t kProductFieldCount = 18;
// The two texts of Scope.
inline constexpr const char* kScopeMachine = "machine";
inline constexpr const char* kScopeUser = "user";

// Each field points at a NUL-ended string: a sample value, or a field in the bytes it
// was read from, which stay where they are (the program's own resource does, as long as
// the program runs).
struct TProductInfo {
    // The large title and its shadow, on the top left of the window.
    const char* Title = "Quillon 2.03";
    const char* Caption = "Quillon Setup";
    const char* Welcome = "Welcome to Quillon Setup!";
    const char* Install = "This program will install Quillon on your system.";
    // The company line under the title.
    const char* By = "by: Kestrova, Inc.";
    const char* Complete = "Quillon Setup Complete.";
    // The folder the destination panel proposes, and the folder name it adds to the
    // folder opened in its list.
    const char* Destination = "C:\\Program Files\\Quillon";
    const char* FolderName = "Quillon";
    // The Start Menu shortcut: its name (the file is NAME.lnk) and the program it starts,
    // relative to the installation folder (it may lie in a sub-folder).
    const char* ShortcutName = "Quillon";
    const char* ProgramFile = "QUILLON.EXE";
    // The README offered at the end, relative to the installation folder.
    const char* Readme = "readme.txt";
    // The user's file that an installation may keep, as an entry name, and the question.
    const char* KeepFile = "SITES.INI";
    const char* KeepQuestion = "There is currently a site database file. Do you want to keep the existing file? ";
    // The Apps & features entry: its key's name (below ...\Uninstall), the version that
    // upgrades compare, the publisher and the product's web page (empty: none).
    const char* Id = "Quillon";
    const char* Version = "2.03";
    const char* Publisher = "Kestrova, Inc.";
    const char* Url = "";
    // "machine" or "user" (above): where the entry is written, and the default folder.
    const char* Scope = kScopeMachine;

    // Takes the fields from the bytes of a PRODUCT resource, as described above; a field
    // they do not give keeps its value (on a new object, the sample's).
    void Parse(const char* data, std::size_t size);
    // Reads the PRODUCT resource of the program's own module; without one, nothing changes.
    void Read(runtime::IResourceSource& resources);
};

// The fields in the resource's order.
inline constexpr const char* TProductInfo::*kProductFields[] = {
    &TProductInfo::Title,        &TProductInfo::Caption,     &TProductInfo::Welcome,  &TProductInfo::Install,
    &TProductInfo::By,           &TProductInfo::Complete,    &TProductInfo::Destination,
    &TProductInfo::FolderName,   &TProductInfo::ShortcutName, &TProductInfo::ProgramFile,
    &TProductInfo::Readme,       &TProductInfo::KeepFile,    &TProductInfo::KeepQuestion,
    &TProductInfo::Id,           &TProductInfo::Version,     &TProductInfo::Publisher,
    &TProductInfo::Url,          &TProductInfo::Scope,
};
static_assert(std::size(kProductFields) == kProductFieldCount);

// The bytes of the PRODUCT resource that holds these fields (what the build writes).
std::string EncodeProductInfo(const TProductInfo& info);

// Whether the product installs for the running user alone (Scope "user").
bool UserScope(const TProductInfo& info);

}  // namespace app
