// A vendor's product description: the small text file from which the build makes a
// setup's identity (docs/packaging.md, "The product description"). Reading it, checking
// it against the archive the setup installs, and the two resources made from it: the
// setup's PRODUCT resource (app/product_info.h) and its version resource.
//
// The file: UTF-8 lines of `key = value`; blank lines and lines whose first character
// (after blanks) is # are left out. Keys and values lose their surrounding blanks; a
// value may be empty. A value wholly in double quotes loses that pair and keeps all that
// is inside it, blanks and quotes too; one that begins with a double quote and does not
// end with one is refused; any other quote is part of the value. The keys are those of
// kKeys, in lower case as they are written there; a key left out takes its sample value,
// or one made from the name (the folder, the shortcut's name, the id).
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "app/product_info.h"

namespace setup_product {

// How many keys a description has (kKeys).
inline constexpr std::size_t kKeyCount = 14;

// The description's values, as the setup holds them: in Windows-1252.
struct TDescription {
    std::string name = "Quillon";
    std::string version = "2.03";
    std::string company = "Kestrova, Inc.";
    // The version resource's LegalCopyright; empty: none.
    std::string copyright;
    // Empty: C:\Program Files\<name>, or {LocalAppData}\Programs\<name> for the scope user.
    std::string folder;
    std::string program = "QUILLON.EXE";
    std::string shortcut;  // empty: the name
    std::string readme = "readme.txt";
    std::string keep = "SITES.INI";
    std::string keepQuestion = "There is currently a site database file. Do you want to keep the existing file? ";
    // The icon file, as written (a path relative to the description's folder); empty:
    // the sample's icon.
    std::string icon;
    // The name of the Apps & features entry's key; empty: made from the name.
    std::string id;
    // The product's web page (http or https); empty: none.
    std::string url;
    std::string scope = app::kScopeMachine;

    // The line each key was given on (0: not given), and whether its value was refused as
    // it was read (it then keeps its default), in the order of kKeys.
    int lines[kKeyCount] = {};
    bool refused[kKeyCount] = {};
};

// A key of the description: its name, the value it sets and the longest value it takes
// (characters of Windows-1252; 0: checked otherwise).
struct TKey {
    const char* name;
    std::string TDescription::*value;
    std::size_t longest;
};
inline constexpr TKey kKeys[] = {
    {"name", &TDescription::name, 40},
    {"version", &TDescription::version, 24},
    {"company", &TDescription::company, 60},
    {"copyright", &TDescription::copyright, 100},
    {"folder", &TDescription::folder, 0},
    {"program", &TDescription::program, 0},
    {"shortcut", &TDescription::shortcut, 64},
    {"readme", &TDescription::readme, 0},
    {"keep", &TDescription::keep, 0},
    {"keep-question", &TDescription::keepQuestion, 200},
    {"icon", &TDescription::icon, 0},
    {"id", &TDescription::id, 64},
    {"url", &TDescription::url, app::kMaxProductField},
    {"scope", &TDescription::scope, 0},
};
static_assert(std::size(kKeys) == kKeyCount);

// What reading and checking found wrong: one message a problem, each naming the file
// (and the line) as `file` gives it.
using TProblems = std::vector<std::string>;

// Reads a description's text; `file` names it in the messages. An unknown key's message
// names the key nearest to it (letter case aside), when one is near.
TDescription ParseDescription(const std::string& text, const std::string& file, TProblems& problems);

// The installation folder, the shortcut's name and the entry's id as the setup uses them
// (given, or made from the name). The folder may begin with a known folder,
// {ProgramFiles} or {LocalAppData} (app/known_folders.h), as it is written; the id made
// from the name keeps its ASCII letters and digits, '.', '-' and '_'.
std::string InstallFolder(const TDescription& description);
std::string ShortcutName(const TDescription& description);
std::string EntryId(const TDescription& description);

// Checks a description against the archive's entry names (Windows-1252, as stored):
// the program, README and kept file are files of the archive, and every name and path
// is one that the setup can install. `file` names the description and `folder` the
// folder the archive was packed from, in the messages. The entries' own spellings take
// the place of the program, README and kept file, so that the setup compares them as
// stored. A value refused as it was read is not checked again, nor what is made of it.
void CheckDescription(TDescription& description, const std::vector<std::string>& entries, const std::string& file,
                      const std::string& folder, TProblems& problems);

// The most an icon file may hold.
inline constexpr std::size_t kLargestIcon = 1 << 20;

// Reads the icon file at `path` into `bytes`: null, or why it cannot be used (it cannot be
// read, is no regular file or holds more than kLargestIcon bytes; no more than that is read).
const char* ReadIcon(const std::string& path, std::string& bytes);

// Checks the description's icon: the file at `path` (the description's icon relative to
// its folder), as ReadIcon found it: why it cannot be used, or null and its bytes.
void CheckIcon(const TDescription& description, const std::string& file, const std::string& path,
               const char* unreadable, const std::string& bytes, TProblems& problems);

// The bytes of the setup's PRODUCT resource for the description.
std::string ProductResource(const TDescription& description);

// The setup's manifest for the description: the manifest `source` (app/setup.manifest),
// which asks for an administrator's rights, as it is for the scope machine; for the scope
// user the same asking for none (asInvoker). False when `source` does not ask for them
// as app/setup.manifest does.
bool SetupManifest(const TDescription& description, const std::string& source, std::string& manifest);

// The setup's version resource (VS_VERSIONINFO) for the description: the numbers of
// its version (app::VersionNumbers) as FILEVERSION and PRODUCTVERSION, and the strings ProductName,
// ProductVersion, CompanyName, FileDescription (the window's caption), FileVersion,
// LegalCopyright (only when the description has a copyright) and OriginalFilename in
// US English, code page 1252. `fileName` is the setup's file name, in UTF-8 (of a path,
// its last part); empty: setup.exe.
std::string VersionResource(const TDescription& description, const std::string& fileName = "setup.exe");

}  // namespace setup_product
