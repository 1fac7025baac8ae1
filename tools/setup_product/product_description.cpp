/*
 * Turns a text of 'key = value' lines into a TDescription, checks it against an archive's entry
 * names and an icon, and encodes it as a product resource, a version resource and a manifest.
 * ParseDescription comes first and notes for each key, by its index in kKeys, the line that gave
 * it and whether its value was refused. The later steps use those notes to tell a given value from
 * a default, to point at the right line and to avoid reporting a problem twice. CheckDescription
 * also rewrites the folder and file names, so the encoders belong after it. Problems are collected
 * in a list instead of ending the work, and the results are meant for use when that list is empty.
 */
#include "tools/setup_product/product_description.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/known_folders.h"
#include "app/product_info.h"
#include "app/version_numbers.h"
#include "runtime/ascii.h"
#include "tools/kirv/code_page.h"
#include "tools/kirv/entry_names.h"

namespace setup_product {

namespace {

// The messages, each with its fixed text; %1 and %2 stand for the values put in.
namespace messages {
constexpr const char* kNotKeyValue = "not a 'key = value' line: %1";
constexpr const char* kUnknownKey = "unknown key '%1' (the keys: %2)";
constexpr const char* kNearKey = "unknown key '%1' (did you mean '%2'?)";
constexpr const char* kUnclosedQuote =
    "the value of '%1' begins with a double quote and does not end with one: put the whole value in double quotes "
    "(they are then left out) or none";
constexpr const char* kGivenAgain = "'%1' is given a second time (first on line %2)";
constexpr const char* kCodePage =
    "the value of '%1' is not UTF-8 or has a character that Windows-1252, the code page in which the setup "
    "shows its texts and names its files, cannot hold";
constexpr const char* kControl = "the value of '%1' holds a control character";
constexpr const char* kTooLong = "'%1' is longer than %2 characters";
constexpr const char* kNoName = "no product name: the key 'name' is required";
constexpr const char* kEmptyName = "'name' is empty: the product needs a name";
// %2 is either empty or kFromName, so that a folder made from the product name is not taken for
// one written in the description.
constexpr const char* kNotFullPath =
    "folder '%1'%2 is not a full path with a drive letter, such as C:\\Program Files\\%3, nor a folder below "
    "{ProgramFiles} or {LocalAppData}";
constexpr const char* kKnownFolderItself =
    "folder '%1' is a known folder itself: the product's folder is one below it, such as %1\\%2";
constexpr const char* kUserInProgramFiles =
    "folder '%1' is below {ProgramFiles}, which a setup of scope 'user' (one without an administrator's rights) "
    "cannot write";
constexpr const char* kMachineInUserFolder =
    "folder '%1' is below {LocalAppData}, the folder of one user: a setup of scope 'machine' installs for every "
    "user (write 'scope = user' for a setup of one)";
constexpr const char* kBadScope = "scope '%1' is neither 'machine' (for every user) nor 'user' (for one)";
constexpr const char* kEmptyId =
    "'id' is empty: the Apps & features entry needs a name (leave the key out for one made from the name)";
constexpr const char* kNoIdFromName =
    "the name '%1' has no letter, digit, '.', '-' or '_' to make the Apps & features entry's id of: give the key 'id'";
constexpr const char* kIdBackslash = "id '%1' holds a backslash, which would put the entry below another key";
constexpr const char* kBadUrl = "url '%1' is not a web address: it begins neither with http:// nor with https://";
constexpr const char* kBadFolder = "folder '%1'%2: %3";
// The 259 is fixed text, while the check compares with app::kMaxProductField: a change to one
// needs the other changed too.
constexpr const char* kPathTooLong =
    "folder '%1'%2 is too long: with '%3' the installed file's path has %4 characters, more than the 259 of a "
    "Windows path";
constexpr const char* kNotInFolder = "%1 '%2' is not a file in %3";
// Follows kNotInFolder when the description did not give the key, so its author learns where the
// unexpected file name comes from.
constexpr const char* kSampleValue = " (the sample's value: name the file, or write '%1 =' for none)";
constexpr const char* kEmptyShortcut = "'shortcut' is empty: the shortcut needs a name (leave the key out for the product's name)";
constexpr const char* kShortcutFolder =
    "shortcut '%1'%2 holds a folder separator: the shortcut is a file of the Start Menu's Programs folder";
constexpr const char* kBadShortcut = "shortcut '%1'%2: %3";
constexpr const char* kVersionNumber =
    "version '%1': a number larger than 65535, the most that a part of a Windows version number holds";
// Begins with a blank because the messages put it directly after a closing quote.
constexpr const char* kFromName = " (made from the name)";
constexpr const char* kBadIcon = "icon '%1': %2";
constexpr const char* kIconUnreadable = "the file cannot be read";
constexpr const char* kIconNotRegular = "not a regular file";
// The size is fixed text here; the bound itself is kLargestIcon, and the two have to agree.
constexpr const char* kIconTooLarge = "larger than 1 MiB, more than any icon of a setup needs";
constexpr const char* kDotPart = "%1 '%2'%3: a part of the name is '.' or '..', which names no file of its own";
}  // namespace messages

// Goes over the text once and does not look at inserted values again, so a file name that contains
// %1 is printed as it stands. The message texts have no way to write a literal %1 to %4.
std::string Format(const char* text, const std::string& a, const std::string& b = "", const std::string& c = "",
                   const std::string& d = "") {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '4') {
            // The digit picks the value by position: '2' - '1' is 1, which is b. A value the
            // caller left out is inserted as nothing.
            const std::string* values[] = {&a, &b, &c, &d};
            out += *values[p[1] - '1'];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// "FILE:LINE: " or "FILE: " before a message.
std::string Where(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

// Gives the index shared by kKeys, lines and refused. A member that kKeys does not list yields 0,
// the first key's index, so each field passed here has to be in that table.
std::size_t KeyIndex(std::string TDescription::*value) {
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        if (kKeys[i].value == value) return i;
    return 0;
}

int LineOf(const TDescription& d, std::string TDescription::*value) { return d.lines[KeyIndex(value)]; }
// Lines are counted from 1, which leaves 0 free for "not given". A refused value counts as given,
// because its line is noted before the value is checked.
bool Given(const TDescription& d, std::string TDescription::*value) { return LineOf(d, value) != 0; }
bool Refused(const TDescription& d, std::string TDescription::*value) { return d.refused[KeyIndex(value)]; }

// Strips blanks and tabs only; the carriage return of a Windows line end is taken off by
// ParseDescription beforehand.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this return a text of blanks alone would reach substr with npos, which throws
    // std::out_of_range.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The edit distance between two keys with their ASCII letter case folded: the fewest
// characters put in, left out, replaced or, two neighbours, swapped that make one the other.
std::size_t KeyDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 are the distances from the empty text: all insertions or all deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    // Takes indexes counted from 0, while the table's rows and columns count from 1, hence the - 1
    // and - 2 in the calls below.
    const auto same = [&](std::size_t i, std::size_t j) { return runtime::LowerAscii(a[i]) == runtime::LowerAscii(b[j]); };
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
            // Two neighbours in the wrong order cost one step instead of two replacements. For
            // "nmae" and "name", at i = 3 and j = 3 the pairs 'a'/'a' and 'm'/'m' match crosswise,
            // so the cell becomes d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The known key nearest to an unknown one, when it is near: at most a third of the
// longer name's characters apart (one for the shortest names). Null otherwise.
const char* NearestKey(const std::string& name) {
    const char* nearest = nullptr;
    std::size_t best = 0;
    for (const TKey& key : kKeys) {
        const std::size_t distance = KeyDistance(name, key.name);
        // The division drops the remainder: a longer name of 4 or 5 characters allows 1 step, one
        // of 6 to 8 allows 2, one of 9 allows 3. The lower bound of 1 keeps names shorter than
        // three characters correctable.
        const std::size_t near = std::max<std::size_t>(1, std::max(name.size(), std::strlen(key.name)) / 3);
        // The null test is needed because best starts at 0, which no distance could beat. Of two
        // keys equally near, the one earlier in kKeys stays.
        if (distance <= near && (nearest == nullptr || distance < best)) {
            nearest = key.name;
            best = distance;
        }
    }
    return nearest;
}

std::string KeyNames() {
    std::string names;
    for (const TKey& key : kKeys) names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

// Whether a part of the name is made of dots (and the blanks Windows drops after them):
// "." and ".." name the folder or its parent, and a comparison that drops them would take
// ..\Bin\Photo.exe for Bin\Photo.exe.
bool HasDotPart(const std::string& name) {
    bool dots = false, others = false;
    // Runs one step past the last character so that the final part is judged like one that a
    // separator ends; i == name.size() is tested first and keeps name[i] within the text.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            // ".." and ".. " count as dot parts, and so does "..."; "a..b" does not, because its
            // letters set others. An empty part sets neither flag.
            if (dots && !others) return true;
            dots = others = false;
        } else if (name[i] == '.') {
            dots = true;
        } else if (name[i] != ' ') {
            others = true;
        }
    }
    return false;
}

bool HasControl(const std::string& text) {
    // The cast matters where char is signed: the byte 0xE9 would be -23 there and pass for a
    // control character. Bytes from 0x80 up are let through; a tab within a value is not.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

// Works line by line and goes on after a problem, so one run reports the problems of all lines. A
// value that is refused is not stored: its field keeps what it held in a fresh TDescription.
TDescription ParseDescription(const std::string& text, const std::string& file, TProblems& problems) {
    TDescription d;
    std::size_t at = 0;
    // A byte-order mark before the first line is no part of it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    // The count goes up in the loop header, so lines skipped with continue, such as blank lines
    // and comments, are counted too and messages name the line an editor shows.
    for (int number = 1; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // For a last line without a newline this is one past the size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trimmed(line);
        // '#' begins a comment only as the first character of a line; in "name = Photo # 1" it
        // belongs to the value.
        if (line.empty() || line[0] == '#') continue;
        // The line is split at its first '=', so a value may hold more of them, as a web address
        // with a query does.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problems.push_back(Where(file, number) + Format(messages::kNotKeyValue, line));
            continue;
        }
        const std::string name = Trimmed(line.substr(0, eq));
        // Blanks are trimmed before the quotes are looked at, so those inside the quotes survive:
        // " Photo " in quotes keeps both of its blanks.
        std::string value = Trimmed(line.substr(eq + 1));
        const TKey* key = nullptr;
        // Keys must match exactly, letter case included. "Name" is therefore unknown, but
        // KeyDistance folds case and gives 0, so the message suggests 'name'.
        for (const TKey& k : kKeys)
            if (name == k.name) key = &k;
        if (key == nullptr) {
            const char* nearest = NearestKey(name);
            problems.push_back(Where(file, number) + (nearest != nullptr ? Format(messages::kNearKey, name, nearest)
                                                                         : Format(messages::kUnknownKey, name, KeyNames())));
            continue;
        }
        // A value wholly in double quotes: what is inside them, blanks and quotes too.
        const bool quoted = !value.empty() && value.front() == '"';
        // Two characters at least, or a lone double quote would serve as both the opening and the
        // closing one.
        const bool closed = quoted && value.size() >= 2 && value.back() == '"';
        if (closed) value = value.substr(1, value.size() - 2);
        int& given = d.lines[KeyIndex(key->value)];
        // The first line wins: a repeated key is reported and its value dropped, even when the
        // first value was refused.
        if (given != 0) {
            problems.push_back(Where(file, number) + Format(messages::kGivenAgain, name, std::to_string(given)));
            continue;
        }
        // Noted before the value is checked, so that a refused value still counts as given and a
        // second one is recognised as a repetition.
        given = number;
        // The icon is a file of the build machine: its name stays as it is written.
        std::string converted = value;
        // Holds the first problem found for the value, so one line gives one message. The control
        // and length tests come after the conversion and see Windows-1252 bytes, where an accented
        // letter counts as one character although UTF-8 takes two bytes for it.
        std::string problem;
        if (quoted && !closed)
            problem = Format(messages::kUnclosedQuote, name);
        else if (key->value != &TDescription::icon && !kirv::Utf8ToWindows1252(value, converted))
            problem = Format(messages::kCodePage, name);
        else if (HasControl(converted))
            problem = Format(messages::kControl, name);
        else if (key->longest != 0 && converted.size() > key->longest)
            problem = Format(messages::kTooLong, name, std::to_string(key->longest));
        if (!problem.empty()) {
            problems.push_back(Where(file, number) + problem);
            // Tells CheckDescription that the field holds a default and not the author's value, so
            // that it raises no further complaints about it.
            d.refused[KeyIndex(key->value)] = true;
            continue;
        }
        d.*key->value = converted;
    }
    // A missing name and an empty one are reported apart: the missing one has no line to point at.
    if (!Given(d, &TDescription::name)) problems.push_back(Where(file, 0) + messages::kNoName);
    else if (d.name.empty()) problems.push_back(Where(file, LineOf(d, &TDescription::name)) + messages::kEmptyName);
    return d;
}

// A folder that was given wins, with its slashes turned into backslashes. Otherwise it is made
// from the name: "Photo" gives {LocalAppData}\Programs\Photo for the user scope and C:\Program
// Files\Photo for any other. The form in braces is not expanded here.
std::string InstallFolder(const TDescription& d) {
    if (Given(d, &TDescription::folder)) return WithBackslashes(d.folder);
    return d.scope == app::kScopeUser ? "{LocalAppData}\\Programs\\" + d.name : "C:\\Program Files\\" + d.name;
}

// A shortcut given as empty stays empty instead of falling back to the name, which lets
// CheckDescription report it.
std::string ShortcutName(const TDescription& d) { return Given(d, &TDescription::shortcut) ? d.shortcut : d.name; }

// Without a given id, keeps only the characters allowed below, in their order: "Photo Tool 2"
// becomes "PhotoTool2". The result is empty when the name has none of them, and CheckDescription
// reports that.
std::string EntryId(const TDescription& d) {
    if (Given(d, &TDescription::id)) return d.id;
    std::string id;
    for (const char c : d.name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            id += c;
    return id;
}

namespace {

// How long a known folder may be on a user's machine, for the length of the installed
// paths: Program Files (x86), and a user name of 20 characters, the most Windows allows.
std::size_t LongestKnownFolder(app::TKnownFolder folder) {
    // The sums are 22 characters for Program Files and 9 + 20 + 14 = 43 otherwise, without a
    // closing backslash.
    return folder == app::TKnownFolder::ProgramFiles ? std::strlen("C:\\Program Files (x86)")
                                                     : std::strlen("C:\\Users\\") + 20 + std::strlen("\\AppData\\Local");
}

// A web address: http:// or https:// in any letter case, and something after it.
bool WebAddress(const std::string& url) {
    for (const std::string_view scheme : {"http://", "https://"})
        if (url.size() > scheme.size() && runtime::SameTextAscii(std::string_view(url).substr(0, scheme.size()), scheme))
            return true;
    return false;
}

}  // namespace

// The folder, files, shortcut, version, id, url and scope are checked in turn, so one call can
// report several problems. Within the folder and shortcut checks the first failing test gives the
// only message. The description is changed too: the folder gets backslashes and the file names get
// the archive's spelling.
void CheckDescription(TDescription& d, const std::vector<std::string>& entries, const std::string& file,
                      const std::string& folder, TProblems& problems) {
    // The folder: a full path whose parts Windows can hold, short enough for every file.
    const std::string install = InstallFolder(d);
    // A folder made from the name is reported at the name's line, since that is the line to
    // change.
    const int folderLine = Given(d, &TDescription::folder) ? LineOf(d, &TDescription::folder) : LineOf(d, &TDescription::name);
    const std::string fromName = Given(d, &TDescription::folder) ? "" : messages::kFromName;
    const auto folderProblem = [&](const std::string& message) { problems.push_back(Where(file, folderLine) + message); };
    // The folder below its drive, or below a known folder ("C:\\" or "{LocalAppData}\\"),
    // and the most characters that this part stands for on a user's machine.
    const app::TKnownFolderForm* known = app::KnownFolderForm(install);
    // Setting bit 0x20 folds the drive letter to lower case. More than three characters are
    // required, so "C:\" alone does not pass and is reported as no full path.
    const bool drive = install.size() > 3 && ((install[0] | 0x20) >= 'a' && (install[0] | 0x20) <= 'z') &&
                       install[1] == ':' && install[2] == '\\';
    const std::size_t base = known != nullptr ? std::strlen(known->form) + 1 : 3;
    const std::size_t baseLength = known != nullptr ? LongestKnownFolder(known->folder) + 1 : 3;
    const bool user = d.scope == app::kScopeUser;
    // A name refused as it was read has left the sample's in its place: what is made of
    // it is not the vendor's.
    const bool noName = d.name.empty() || Refused(d, &TDescription::name);
    // This test comes first because a folder made from a missing or refused name would only repeat
    // that problem. A folder that was given is still checked when the name is bad.
    if ((noName && !Given(d, &TDescription::folder)) || Refused(d, &TDescription::folder)) {
        // No name, or a folder refused as it was read: that is the problem already said.
    } else if (known != nullptr && install.size() <= base) {
        folderProblem(Format(messages::kKnownFolderItself, known->form, d.name));
    } else if (!drive && known == nullptr) {
        folderProblem(Format(messages::kNotFullPath, install, fromName, d.name));
    } else if (const char* reason = kirv::UnsafeNameReason(install.substr(base))) {
        // Only the part after the drive or known folder goes to the name tests, so the drive's
        // colon and the braces are not judged as parts of a file name.
        folderProblem(Format(messages::kBadFolder, install, fromName, reason));
    } else if (const char* unwritable = kirv::UnwritableNameReason(install.substr(base))) {
        folderProblem(Format(messages::kBadFolder, install, fromName, unwritable));
    } else if (Refused(d, &TDescription::scope)) {
        // Which known folders the scope takes: unknown with the scope refused.
    } else if (known != nullptr && user && known->folder == app::TKnownFolder::ProgramFiles) {
        folderProblem(Format(messages::kUserInProgramFiles, install));
    } else if (known != nullptr && !user && known->folder == app::TKnownFolder::LocalAppData) {
        folderProblem(Format(messages::kMachineInUserFolder, install));
    } else {
        // Stays empty for an archive without entries; then neither a separator nor a file name is
        // added to the length.
        std::string longest;
        for (const std::string& entry : entries)
            if (entry.size() > longest.size()) longest = entry;
        // Replaces the base as written by its longest real form. For
        // {LocalAppData}\Programs\Photo, 29 characters with a base of 15, and the entry
        // Bin\Photo.exe, this is 44 + 29 - 15 + 1 + 13 = 72. For a drive both bases are 3 and
        // cancel out.
        const std::size_t length = baseLength + install.size() - base + (longest.empty() ? 0 : 1 + longest.size());
        if (length > app::kMaxProductField)
            folderProblem(Format(messages::kPathTooLong, install, fromName, longest, std::to_string(length)));
    }
    if (drive || known != nullptr) d.folder = install;

    // The program, the README and the kept file: files of the archive, spelled as stored.
    for (std::string TDescription::*value : {&TDescription::program, &TDescription::readme, &TDescription::keep}) {
        // A reference, so that taking over the archive's spelling below changes the description
        // itself.
        std::string& name = d.*value;
        // Empty means that no such file is wanted, and a refused value has been reported already.
        if (name.empty() || Refused(d, value)) continue;
        if (HasDotPart(name)) {
            problems.push_back(Where(file, LineOf(d, value)) + Format(messages::kDotPart, kKeys[KeyIndex(value)].name, name));
            continue;
        }
        // Taken once before the loop, which may overwrite name. Names are matched by identity and
        // not by spelling, and an empty identity matches no entry.
        const std::string identity = kirv::FileIdentity(name);
        bool found = false;
        for (const std::string& entry : entries)
            if (!identity.empty() && kirv::FileIdentity(entry) == identity) {
                // The search goes on after a match, so of several entries with the same identity
                // the last one gives the spelling.
                name = entry;
                found = true;
            }
        if (!found) {
            const char* key = kKeys[KeyIndex(value)].name;
            problems.push_back(Where(file, LineOf(d, value)) + Format(messages::kNotInFolder, key, name, folder) +
                               (Given(d, value) ? "" : Format(messages::kSampleValue, key)));
        }
    }

    // The shortcut: a file name of the Programs folder.
    const std::string shortcut = ShortcutName(d);
    const int shortcutLine =
        Given(d, &TDescription::shortcut) ? LineOf(d, &TDescription::shortcut) : LineOf(d, &TDescription::name);
    const std::string shortcutFrom = Given(d, &TDescription::shortcut) ? "" : messages::kFromName;
    // False when the shortcut, or the name it would be made from, was refused or is missing: that
    // problem has been reported.
    const bool shortcutKnown = Given(d, &TDescription::shortcut) ? !Refused(d, &TDescription::shortcut) : !noName;
    // Without a program there is nothing for a shortcut to start, so its name is then not checked.
    if (!d.program.empty() && shortcutKnown) {
        if (shortcut.empty())
            problems.push_back(Where(file, shortcutLine) + messages::kEmptyShortcut);
        else if (HasDotPart(shortcut))
            problems.push_back(Where(file, shortcutLine) + Format(messages::kDotPart, "shortcut", shortcut, shortcutFrom));
        else if (shortcut.find_first_of("\\/") != std::string::npos)
            problems.push_back(Where(file, shortcutLine) + Format(messages::kShortcutFolder, shortcut, shortcutFrom));
        else if (const char* reason = kirv::UnwritableNameReason(shortcut + ".lnk"))
            problems.push_back(Where(file, shortcutLine) + Format(messages::kBadShortcut, shortcut, shortcutFrom, reason));
    }

    // Filled by VersionNumbers but not used here; only its result matters. VersionResource works
    // the numbers out again.
    unsigned numbers[4];
    if (!app::VersionNumbers(d.version, numbers))
        problems.push_back(Where(file, LineOf(d, &TDescription::version)) + Format(messages::kVersionNumber, d.version));

    // The entry's key, its web page and the scope.
    const std::string id = EntryId(d);
    // A refused id is settled first, since d.id does not hold the author's value then. The
    // backslash test further down can only meet a given id, because EntryId leaves backslashes out
    // of one it makes, so its message can name the id's line.
    if (d.refused[KeyIndex(&TDescription::id)]) {
        // Said as it was read.
    } else if (Given(d, &TDescription::id) && id.empty())
        problems.push_back(Where(file, LineOf(d, &TDescription::id)) + messages::kEmptyId);
    else if (id.empty() && !d.name.empty())
        problems.push_back(Where(file, LineOf(d, &TDescription::name)) + Format(messages::kNoIdFromName, d.name));
    else if (id.find('\\') != std::string::npos)
        problems.push_back(Where(file, LineOf(d, &TDescription::id)) + Format(messages::kIdBackslash, id));
    // An empty url is accepted and means that there is no web page.
    if (!d.url.empty() && !WebAddress(d.url))
        problems.push_back(Where(file, LineOf(d, &TDescription::url)) + Format(messages::kBadUrl, d.url));
    if (d.scope != app::kScopeMachine && d.scope != app::kScopeUser)
        problems.push_back(Where(file, LineOf(d, &TDescription::scope)) + Format(messages::kBadScope, d.scope));
}

namespace {

// Why the bytes are not an icon file that the resource compiler takes, or null.
const char* IconProblem(const std::string& bytes) {
    // Reads a 16-bit little-endian number. The casts keep bytes from 0x80 up from being extended
    // with their sign. The caller has to make sure that both bytes exist.
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // An icon file begins with three words: 0, the type 1 and the number of pictures, which may
    // not be 0. The size is tested first, so the words are there to be read.
    if (bytes.size() < 6 || word(0) != 0 || word(2) != 1 || word(4) == 0)
        return "not an icon file (.ico): it does not begin as one";
    const std::size_t count = word(4);
    // The list has 16 bytes for each picture after the 6 of the header, so a file with one picture
    // needs at least 22 bytes. Past this test the loop can read each entry without further checks.
    if (bytes.size() < 6 + 16 * count) return "not an icon file (.ico): it ends within its list of pictures";
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::size_t size = word(entry + 8) | std::size_t{word(entry + 10)} << 16;
        const std::size_t offset = word(entry + 12) | std::size_t{word(entry + 14)} << 16;
        // Compares by subtraction because offset + size could overflow a 32-bit size_t; offset is
        // tested first so that the difference cannot wrap. In a file of 1000 bytes, offset 900
        // with size 200 fails, as only 100 bytes are left.
        if (size == 0 || offset > bytes.size() || size > bytes.size() - offset)
            return "not an icon file (.ico): a picture lies outside the file";
    }
    return nullptr;
}

}  // namespace

// Returns null when the file was read, otherwise a constant text that says why not. After a
// failure the contents of bytes are not to be used.
const char* ReadIcon(const std::string& path, std::string& bytes) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return messages::kIconUnreadable;
    // Tested before the file is opened, because opening a named pipe could wait for a writer and a
    // device need not end.
    if (!std::filesystem::is_regular_file(status)) return messages::kIconNotRegular;
    std::ifstream in(path, std::ios::binary);
    if (!in) return messages::kIconUnreadable;
    // One byte more than the bound tells a file too large, however it grows meanwhile.
    bytes.assign(kLargestIcon + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here;
    // only bad() means a read error. gcount() then gives the true length.
    if (in.bad()) return messages::kIconUnreadable;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes.size() > kLargestIcon ? messages::kIconTooLarge : nullptr;
}

// The reason from ReadIcon goes first, since the bytes mean nothing after a failed read. For an
// icon that the description did not give, the line is 0 and the message names the file alone.
void CheckIcon(const TDescription& d, const std::string& file, const std::string& path, const char* unreadable,
               const std::string& bytes, TProblems& problems) {
    const char* reason = unreadable != nullptr ? unreadable : IconProblem(bytes);
    if (reason != nullptr)
        problems.push_back(Where(file, LineOf(d, &TDescription::icon)) + Format(messages::kBadIcon, path, reason));
}

std::string ProductResource(const TDescription& d) {
    // The version is added only when there is one, so the title does not end in a blank: "Photo
    // 2.1" or just "Photo".
    const std::string title = d.version.empty() ? d.name : d.name + " " + d.version;
    const std::string caption = d.name + " Setup";
    const std::string welcome = "Welcome to " + d.name + " Setup!";
    const std::string install = "This program will install " + d.name + " on your system.";
    const std::string by = d.company.empty() ? "" : "by: " + d.company;
    const std::string complete = d.name + " Setup Complete.";
    const std::string folder = InstallFolder(d);
    // The last part of the path: C:\Program Files\Photo gives "Photo".
    const std::string folderName = folder.substr(folder.find_last_of('\\') + 1);
    const std::string shortcut = ShortcutName(d);
    const std::string id = EntryId(d);
    // The texts above are named locals so that the pointers c_str() gives remain valid until
    // EncodeProductInfo has run; a text built within an assignment would be gone after that
    // statement.
    app::TProductInfo info;
    info.Title = title.c_str();
    info.Caption = caption.c_str();
    info.Welcome = welcome.c_str();
    info.Install = install.c_str();
    info.By = by.c_str();
    info.Complete = complete.c_str();
    info.Destination = folder.c_str();
    info.FolderName = folderName.c_str();
    info.ShortcutName = shortcut.c_str();
    info.ProgramFile = d.program.c_str();
    info.Readme = d.readme.c_str();
    info.KeepFile = d.keep.c_str();
    info.KeepQuestion = d.keepQuestion.c_str();
    info.Id = id.c_str();
    info.Version = d.version.c_str();
    info.Publisher = d.company.c_str();
    info.Url = d.url.c_str();
    info.Scope = d.scope.c_str();
    return app::EncodeProductInfo(info);
}

// Copies the source and, for the user scope, replaces the requested level by asInvoker, with which
// Windows starts the program with its caller's rights. The result is false when the source does
// not hold the administrator level in exactly this spelling, whatever the scope.
bool SetupManifest(const TDescription& d, const std::string& source, std::string& manifest) {
    static constexpr const char* kAdministrator = "level=\"requireAdministrator\"";
    manifest = source;
    const std::size_t at = manifest.find(kAdministrator);
    if (at == std::string::npos) return false;
    if (d.scope == app::kScopeUser) manifest.replace(at, std::strlen(kAdministrator), "level=\"asInvoker\"");
    return true;
}

namespace {

// VS_VERSIONINFO and its blocks: each block is a 16-bit length (of the block with its
// children), a 16-bit length of its value (characters for text, bytes otherwise), a
// 16-bit type (1 text, 0 binary), its key in UTF-16 with a zero, padding to a 32-bit
// boundary, the value, and then its children, each beginning on a 32-bit boundary.
void PutWord(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The low word goes first, and PutWord writes the low byte first, so 0xFEEF04BD becomes the bytes
// BD 04 EF FE.
void PutDword(std::string& out, std::uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

// Pads by the size of this text alone. Nested blocks still end up on 32-bit boundaries because
// Block appends each child at a multiple of 4 within its parent.
void Align(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}

// A Windows-1252 (or ASCII) text in UTF-16 with its zero.
std::string Utf16(const std::string& text) {
    std::string out;
    // One word for each byte is enough: the characters of Windows-1252 all lie below U+10000, and
    // even the euro sign, byte 0x80, is the single word 0x20AC.
    for (const char c : text) PutWord(out, kirv::Windows1252Character(static_cast<unsigned char>(c)));
    PutWord(out, 0);
    return out;
}

// A UTF-8 text in UTF-16 with its zero; a byte that begins no UTF-8 character is taken
// as a Windows-1252 character.
std::string Utf8ToUtf16(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned lead = byte(i);
        // The lead byte tells the length. C0 and C1 could only begin overlong forms and F5 and
        // above only values past U+10FFFF, so they get 0, as do continuation bytes.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        // Keeps the lead byte's payload bits; the loop below appends 6 bits from each continuation
        // byte. E2 82 AC gives 2, then 0x82, then 0x20AC. For length 0 the value is not used.
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The remaining length is tested before the loop, so a character cut off at the end of the
        // text causes no read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            c = c << 6 | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                !(c >= 0xD800 && c < 0xE000);
        if (!valid) {
            PutWord(out, kirv::Windows1252Character(static_cast<unsigned char>(lead)));
            // Only the one byte is used up, so the bytes after it are tried again as the beginning
            // of a character.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Characters past U+FFFF take a surrogate pair: for U+1F600 the difference is 0xF600,
            // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            PutWord(out, 0xD800 + ((c - 0x10000) >> 10));
            PutWord(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            PutWord(out, c);
        }
        i += length;
    }
    PutWord(out, 0);
    return out;
}

// Children have to be finished blocks, so a tree is built from the inside out. The caller passes
// valueLength because its unit depends on the type: UTF-16 units for text, bytes for binary data.
std::string Block(const std::string& key, const std::string& value, unsigned valueLength, bool text,
                  const std::vector<std::string>& children) {
    // Room for the three header words, filled in at the end when the size is known.
    std::string out(6, '\0');
    out += Utf16(key);
    Align(out);
    out += value;
    for (const std::string& child : children) {
        Align(out);
        out += child;
    }
    // Includes the padding between children but none after the last one, which the parent adds
    // before its next child. The field has 16 bits, so a block has to stay below 65536 bytes.
    out[0] = static_cast<char>(out.size() & 0xFF);
    out[1] = static_cast<char>(out.size() >> 8);
    out[2] = static_cast<char>(valueLength & 0xFF);
    out[3] = static_cast<char>(valueLength >> 8);
    out[4] = static_cast<char>(text ? 1 : 0);
    return out;
}

// The value's length counts its ending zero. FileVersion with "1.2" has 6 + 24 bytes of header and
// key, padded to 32, and 8 bytes of value: block length 40, value length 4.
std::string StringBlock(const std::string& key, const std::string& utf16) {
    return Block(key, utf16, static_cast<unsigned>(utf16.size() / 2), true, {});
}

}  // namespace

// Builds the fixed binary part first, then the string table and the translation, and puts them
// together in one root block. The description's texts are Windows-1252, whereas fileName is read
// as UTF-8, hence the two conversions.
std::string VersionResource(const TDescription& d, const std::string& fileName) {
    unsigned n[4];
    app::VersionNumbers(d.version, n);
    std::string fixed;
    PutDword(fixed, 0xFEEF04BD);             // signature
    PutDword(fixed, 0x00010000);             // structure version 1.0
    for (int twice = 0; twice < 2; ++twice) {  // file version, product version
        PutDword(fixed, n[0] << 16 | n[1]);
        PutDword(fixed, n[2] << 16 | n[3]);
    }
    PutDword(fixed, 0x3F);        // the flags that are defined
    PutDword(fixed, 0);           // none of them set
    PutDword(fixed, 0x00040004);  // VOS_NT_WINDOWS32
    PutDword(fixed, 1);           // VFT_APP
    PutDword(fixed, 0);           // no sub-type
    PutDword(fixed, 0);           // no date
    PutDword(fixed, 0);
    std::vector<std::string> table = {StringBlock("CompanyName", Utf16(d.company)),
                                      StringBlock("FileDescription", Utf16(d.name + " Setup")),
                                      StringBlock("FileVersion", Utf16(d.version))};
    if (!d.copyright.empty()) table.push_back(StringBlock("LegalCopyright", Utf16(d.copyright)));
    // With no separator in the name, npos + 1 is 0 and the whole name is kept. An empty name, or
    // one that ends in a separator, falls back to setup.exe below.
    const std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
    table.push_back(StringBlock("OriginalFilename", Utf8ToUtf16(name.empty() ? "setup.exe" : name)));
    table.push_back(StringBlock("ProductName", Utf16(d.name)));
    table.push_back(StringBlock("ProductVersion", Utf16(d.version)));
    // US English, code page 1252.
    const std::string strings = Block("StringFileInfo", "", 0, true, {Block("040904E4", "", 0, true, table)});
    std::string translation;
    // Language and code page have to match the string table's key: 040904E4 is 0x0409 followed by
    // 0x04E4, which is 1252. Programs use this pair to find the table.
    PutWord(translation, 0x0409);
    PutWord(translation, 1252);
    const std::string vars = Block("VarFileInfo", "", 0, true, {Block("Translation", translation, 4, false, {})});
    // The root's value is binary, so its length is given in bytes: 13 values of 4 bytes, 52 in
    // all.
    return Block("VS_VERSION_INFO", fixed, static_cast<unsigned>(fixed.size()), false, {strings, vars});
}

}  // namespace setup_product
