// uidriver: drives a Windows program as a user would, from a script. It starts the
// program, finds its windows and controls by class and text, clicks, types, presses
// keys, reads and answers message dialogs, and saves screenshots. Every check waits
// (up to a time limit) for its condition, since the program answers in its own time.
//
//   uidriver SCRIPT [NAME=VALUE...]      ${NAME} in the script is replaced by VALUE
//   uidriver --help                      the commands
//
// Script lines (UTF-8, converted to the ANSI code page): a command and its arguments, words
// separated by blanks ("double quotes" hold blanks, and two double quotes within them stand
// for one; # begins a comment). The commands are the table kCommands below: each
// with the number of arguments it needs at least, what it does and a word of help.
// ${PROGRAMS} stands for the user's Start Menu Programs folder (from the registry),
// ${LOCALAPPDATA} for the user's local application data folder, ${TODAY} for the local
// date as the script starts (YYYYMMDD).
#include <windows.h>
#include <tlhelp32.h>
#include <objbase.h>
#include <objidl.h>
#include <winver.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "codec/archive_format.h"

namespace {

// In milliseconds, as GetTickCount counts. Besides being the usual limit of WaitFor, it bounds the
// wait for the program's exit and for the thread that LoadInProgram starts, and it is how long
// Walk lets the window texts stay unchanged before it takes the setup as stopped.
constexpr DWORD kTimeoutMs = 20000;
// A walk that has answered this many dialogs takes the setup to be asking in a loop.
// (The sample asks six questions at the most.)
constexpr int kMostWalkDialogs = 40;

// Does not derive from std::exception, so main catches it separately from the library's
// exceptions. Run catches it as well and throws it again with the script's line number in front.
struct Failure {
    std::string message;
};

// Since it never returns, functions such as CloseBoxOf can end with it in place of a return value.
// The throw unwinds the stack, so handles held by owners are closed and the Driver's destructor
// still ends the program under test.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// The buffer starts as zeros, so a window that has gone since it was enumerated gives an empty
// class name, which matches no class asked for.
std::string ClassOf(HWND h) {
    char buffer[256] = {};
    ::GetClassNameA(h, buffer, sizeof buffer);
    return buffer;
}

// Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
// process. A window that hangs or takes longer than two seconds gives an empty text, the same as
// one that has none. Texts are cut at 4095 characters.
std::string TextOf(HWND h) {
    char buffer[4096] = {};
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                               &result))
        return {};
    return buffer;
}

// Window class names do not depend on case in Windows, so a script may write "button" for
// "Button".
bool SameClass(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// '*' in the pattern stands for any run of characters; everything else must match.
bool TextMatches(const std::string& actual, const std::string& pattern, std::size_t a = 0, std::size_t p = 0) {
    // Both positions move together as long as the characters agree; the default arguments start
    // them at 0, and the recursion below passes its own.
    for (; p < pattern.size(); ++p, ++a) {
        // A star tries each tail of the text against the rest of the pattern, the empty tail
        // included, so it may stand for nothing. "50%" against "*%": the tails "50%" and "0%" fail
        // at their first character, the tail "%" fits and uses up both strings.
        if (pattern[p] == '*') {
            for (std::size_t from = a; from <= actual.size(); ++from)
                if (TextMatches(actual, pattern, from, p + 1)) return true;
            return false;
        }
        // The bounds test comes first, so that a pattern longer than the text fails here and reads
        // nothing past its end.
        if (a >= actual.size() || actual[a] != pattern[p]) return false;
    }
    // Without a star at its end the pattern must cover the whole text: "Continue" does not match
    // "Continue...".
    return a == actual.size();
}

// Text in one code page converted to another through UTF-16; false when it is not valid
// in the first (MB_ERR_INVALID_CHARS).
bool Convert(const std::string& text, UINT from, UINT to, std::string& converted) {
    converted.clear();
    if (text.empty()) return true;
    const int n = ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    const int m = ::WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    converted.resize(static_cast<std::size_t>(m));
    ::WideCharToMultiByte(to, 0, wide.data(), n, converted.data(), m, nullptr, nullptr);
    return true;
}

struct ProcessWindows {
    std::vector<DWORD> pids;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOfProcess(HWND h, LPARAM p) {
    auto* c = reinterpret_cast<ProcessWindows*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    if (std::find(c->pids.begin(), c->pids.end(), pid) != c->pids.end()) c->found.push_back(h);
    return TRUE;
}

// The same without a filter: OtherWindow needs the windows of all processes and sorts them out
// itself.
BOOL CALLBACK CollectTopLevel(HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

// Binary mode keeps line ends as they are, which the size and sum checks in CheckInstalled depend
// on. An empty file gives an empty vector; only a file that cannot be opened fails.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One entry of an archive: its header fields and where its packed data is.
struct ArchiveEntry {
    std::string name;
    // DOS format: the date in the high 16 bits, the time in the low 16, the layout that
    // CheckInstalled builds from the file's own time.
    std::uint32_t dosDateTime = 0;
    // Compared as a whole with what GetFileAttributes returns, so one attribute too many fails
    // just as one too few does.
    std::uint16_t attributes = 0;
    std::int32_t expandedSize = 0;
    // Tells ReadArchive how far the next header is, and gives ExpectGauge the weight of the entry
    // in the progress.
    std::int32_t packedSize = 0;
    // The plain sum of the expanded bytes, modulo 2^32.
    std::uint32_t checksum = 0;
};

// The entries of an archive, read with the codec's own header layouts.
std::vector<ArchiveEntry> ReadArchive(const std::string& path) {
    const auto b = ReadWholeFile(path);
    // The size is tested first: the decoder reads a whole header from the buffer, and the || keeps
    // it from running on a shorter file.
    if (b.size() < static_cast<std::size_t>(codec::kArchiveHeaderSize) ||
        codec::DecodeArchiveHeader(b.data()).Signature != codec::kSignature)
        Fail(path + " is no archive");
    std::vector<ArchiveEntry> entries;
    std::size_t at = codec::kArchiveHeaderSize;
    // The file is a chain of header, name and packed data. The loop goes on while a complete entry
    // header still fits; fewer bytes than that at the end are passed over without an error.
    while (at + codec::kEntryHeaderSize <= b.size()) {
        const codec::TEntryHeader h = codec::DecodeEntryHeader(b.data() + at);
        const std::size_t name = at + codec::kEntryHeaderSize;
        // Taken as unsigned, the length lies between 0 and 65535, so adding it can only move
        // forward.
        const auto nameLength = static_cast<std::uint16_t>(h.NameLength);
        // Must come before the name is copied, since the copy would otherwise run past the end of
        // the buffer. The message counts entries from 1.
        if (name + nameLength > b.size())
            Fail(path + " ends within the name of entry " + std::to_string(entries.size() + 1));
        ArchiveEntry e;
        e.name.assign(b.begin() + static_cast<std::ptrdiff_t>(name),
                      b.begin() + static_cast<std::ptrdiff_t>(name + nameLength));
        e.dosDateTime = h.DateTime;
        e.attributes = h.Attributes;
        e.expandedSize = h.ExpandedSize;
        e.packedSize = h.CompressedSize;
        e.checksum = h.Checksum;
        entries.push_back(e);
        // The packed data is stepped over, not read. With a name of 9 bytes and 500 packed bytes,
        // the next header starts 509 bytes after the end of this one.
        at = name + nameLength + static_cast<std::uint32_t>(h.CompressedSize);
    }
    return entries;
}

// Eight digits with leading zeros, so that two values in a message line up: 0x20 becomes
// "00000020". With the closing zero that takes 9 of the 16 bytes.
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The file is the entry expanded: same size, same bytes (by their sum), the entry's
// date as the file's local last-write time, the entry's attributes.
void CheckInstalled(const ArchiveEntry& e, const std::string& folder) {
    // Entry names are taken relative to the folder, which comes without a backslash at its end.
    const std::string path = folder + "\\" + e.name;
    // The checks run from cheap to dear: existence and attributes, then size, then the sum over
    // all bytes, then the date. The first that fails is the one reported.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) Fail("not installed: " + path);
    if (attributes != e.attributes)
        Fail(path + ": attributes " + Hex(attributes) + ", the archive has " + Hex(e.attributes));
    const auto bytes = ReadWholeFile(path);
    if (bytes.size() != static_cast<std::size_t>(e.expandedSize))
        Fail(path + ": " + std::to_string(bytes.size()) + " bytes, the archive has " + std::to_string(e.expandedSize));
    // Unsigned arithmetic wraps at 2^32, which is what the stored 32-bit checksum needs for large
    // files.
    std::uint32_t sum = 0;
    for (const std::uint8_t x : bytes) sum += x;
    if (sum != e.checksum) Fail(path + ": other bytes than the archive's");
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{}, local{};
    WORD date = 0, time = 0;
    // Each call needs the result of the one before it, so the && chain stops at the first failure.
    // The conversion to local time comes before the DOS one because the archive's date is a local
    // time without a zone.
    const bool ok = h != INVALID_HANDLE_VALUE && ::GetFileTime(h, nullptr, nullptr, &written) &&
                    ::FileTimeToLocalFileTime(&written, &local) && ::FileTimeToDosDateTime(&local, &date, &time);
    // Closed before the failure below can throw, because this handle has no owner that would do
    // it.
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!ok) Fail(path + ": cannot read its date");
    // The date goes into the high word. 1 January 2001, 12:00 is date 2A21 (year 21 from 1980,
    // month 1, day 1) and time 6000, together 2A216000. DOS times count seconds in steps of two.
    const std::uint32_t dos = static_cast<std::uint32_t>(date) << 16 | time;
    if (dos != e.dosDateTime) Fail(path + ": date " + Hex(dos) + ", the archive has " + Hex(e.dosDateTime));
}

// A COM interface reference, released when it goes.
template <class T>
struct ComRef {
    // Null until a call has filled it through Put; the destructor relies on that when the call
    // failed.
    T* p = nullptr;
    ComRef() = default;
    // A copy would hold the same pointer without a reference of its own, and the interface would
    // be released twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p != nullptr) p->Release();
    }
    // There is no test for null, so the callers check the result of the call that filled the
    // reference before they use it.
    T* operator->() const { return p; }
    // The out parameter for CoCreateInstance and QueryInterface. It is meant for an empty
    // reference: a pointer already held would be overwritten without its Release.
    void** Put() { return reinterpret_cast<void**>(&p); }
};

// The values are kept as text under the names that scripts use, numbers included, so
// ExpectShortcut can compare them all as strings.
struct Shortcut {
    std::map<std::string, std::string> properties;
};

// Loads a shortcut through the shell link object and reads its properties back.
Shortcut LoadShortcut(const std::string& path) {
    // Declared before the file interface, so it is released after it.
    ComRef<IShellLinkA> link;
    // Needs COM initialized on this thread, which main does before it creates the Driver.
    if (::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Put()) != S_OK)
        Fail("no shell link object");
    ComRef<IPersistFile> file;
    if (link->QueryInterface(IID_IPersistFile, file.Put()) != S_OK) Fail("no IPersistFile");
    // IPersistFile takes its path in UTF-16, while the script's words are in the ANSI code page.
    wchar_t wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (file->Load(wide, STGM_READ) != S_OK) Fail("cannot load the shortcut " + path);
    Shortcut s;
    // One buffer serves all the getters. It is emptied before each of them, so that a getter that
    // writes nothing gives an empty property and not the text of the one before.
    char text[1024] = {};
    // SLGP_RAWPATH returns the path as the shortcut stores it, with environment variables not
    // expanded.
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    s.properties["target"] = text;
    text[0] = '\0';
    link->GetArguments(text, sizeof text);
    s.properties["arguments"] = text;
    text[0] = '\0';
    link->GetDescription(text, sizeof text);
    s.properties["description"] = text;
    text[0] = '\0';
    link->GetWorkingDirectory(text, sizeof text);
    s.properties["workdir"] = text;
    text[0] = '\0';
    // This start value, like those of the show command and the hot key below, is one that stands
    // out in a failure message should the getter not set it.
    int index = -1;
    link->GetIconLocation(text, sizeof text, &index);
    // File and index are joined into one value, for example "C:\App\app.exe,0", as the script
    // writes it.
    s.properties["icon"] = std::string(text) + "," + std::to_string(index);
    int show = -1;
    link->GetShowCmd(&show);
    s.properties["showcmd"] = std::to_string(show);
    WORD hotkey = 0xFFFF;
    link->GetHotkey(&hotkey);
    // The decimal value of the whole word: the low byte is the virtual key and the high byte holds
    // the modifier flags. 0 means no hot key.
    s.properties["hotkey"] = std::to_string(hotkey);
    return s;
}

// The version resource of a program as Windows reads it (GetFileVersionInfo and
// VerQueryValue): its strings of the first translation, by name, and the fixed part's
// numbers as fileversion=A.B.C.D and productversion=A.B.C.D.
std::map<std::string, std::string> ReadVersionInfo(const std::string& path) {
    // The function asks for this variable and only sets it to zero; nothing uses it.
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) Fail(path + " has no version resource");
    // VerQueryValue returns pointers into this block, so it has to outlive each use of a value
    // below.
    std::vector<char> block(size);
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, block.data())) Fail("cannot read the version resource of " + path);
    std::map<std::string, std::string> found;
    void* value = nullptr;
    UINT length = 0;
    // The path "\" asks for the root block, which is the fixed, language-independent part.
    if (!::VerQueryValueA(block.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        Fail(path + ": no fixed version information");
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    if (fixed->dwSignature != 0xFEEF04BD) Fail(path + ": the fixed version information has no signature");
    const auto numbers = [](DWORD ms, DWORD ls) {
        return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
               std::to_string(LOWORD(ls));
    };
    found["fileversion"] = numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    found["productversion"] = numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    // The value is a list of pairs of words, language and then code page. Four bytes are one pair,
    // the least that the reads below need.
    if (!::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        Fail(path + ": no translation in the version resource");
    const auto* translation = static_cast<const WORD*>(value);
    char prefix[64];
    // The names of string tables are the two words in hexadecimal: 0409 and 04e4 give
    // "\StringFileInfo\040904e4\".
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    // "\StringFileInfo\" is 16 characters long, so the copy starts at the digits; dropping the
    // last backslash leaves "040904e4".
    found["translation"] = prefix + 16;
    found["translation"].pop_back();
    // A string that the resource lacks is left out of the map, and ExpectVersion reports it when a
    // script asks for it. The map tells case apart: "ProductVersion" is this text,
    // "productversion" the number of the fixed part.
    for (const char* key : {"ProductName", "ProductVersion", "CompanyName", "FileDescription", "FileVersion"})
        if (::VerQueryValueA(block.data(), (std::string(prefix) + key).c_str(), &value, &length))
            found[key] = std::string(static_cast<const char*>(value));
    return found;
}

// The manifest that the program carries for the loader (RT_MANIFEST 1), read as data.
std::string ReadManifest(const std::string& path) {
    // Opened as a data file, the program is only mapped: none of its code runs and its imports are
    // not loaded.
    const HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) Fail("cannot open " + path + " as data");
    std::string manifest;
    // 24 is the resource type RT_MANIFEST, and 1 is the name under which an executable carries its
    // own manifest.
    if (HRSRC info = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        HGLOBAL data = ::LoadResource(module, info);
        // The resource has no closing zero, so its length comes from SizeofResource. The bytes are
        // copied because FreeLibrary takes the mapping away.
        if (const void* bytes = data != nullptr ? ::LockResource(data) : nullptr)
            manifest.assign(static_cast<const char*>(bytes), ::SizeofResource(module, info));
    }
    ::FreeLibrary(module);
    // Tested after the module is freed, so that the throw leaves nothing open. An empty resource
    // counts as none.
    if (manifest.empty()) Fail(path + " carries no manifest");
    return manifest;
}

// Handles that close themselves: a kernel object, a file search.
struct CloseKernelHandle {
    // Windows has two values for "no handle": CreateFile fails with INVALID_HANDLE_VALUE,
    // CreateRemoteThread with null. unique_ptr leaves out only null by itself, so the other one
    // has to be tested here.
    void operator()(HANDLE h) const {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using OwnedHandle = std::unique_ptr<void, CloseKernelHandle>;
// A search handle must be closed by FindClose and not by CloseHandle, hence the separate type.
struct CloseFind {
    void operator()(HANDLE h) const {
        if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
    }
};
using OwnedFind = std::unique_ptr<void, CloseFind>;

// Changes the letters a to z only, whatever the locale, and leaves other bytes alone. The results
// serve as keys and for comparison where Windows names differ in case only.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The names of the files in a folder and its sub-folders, relative to it.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
    // The prefix grows with the depth while all levels add to the same list: a.txt in the
    // sub-folder data is listed as "data\a.txt".
    WIN32_FIND_DATAA data;
    const OwnedFind find(::FindFirstFileA((folder + "\\*").c_str(), &data));
    // A folder that does not exist adds no names, so to ExpectFiles it looks like an empty one.
    if (find.get() == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        // Following these two entries would lead back into the same folder or its parent, and the
        // recursion would not end.
        if (name == "." || name == "..") continue;
        // Sub-folders are entered but not listed, so an empty one leaves no trace in the result.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            ListFiles(folder + "\\" + name, prefix + name + "\\", names);
        else
            names.push_back(prefix + name);
    } while (::FindNextFileA(find.get(), &data));
}

// The names in the folder of PATH that match its last part (with * and ?).
std::vector<std::string> Matching(const std::string& path) {
    // FindFirstFile does the matching of the wildcards. The names come back without their folder,
    // and sub-folders that match are among them.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const OwnedFind find(::FindFirstFileA(path.c_str(), &data));
    // This is also the answer when nothing matches, which here is an empty list and no failure.
    if (find.get() == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find.get(), &data));
    return names;
}

// Works from the leaves up, and a failure to delete anything fails the script. A path that does
// not exist is already in the wanted state.
void RemoveTree(const std::string& path) {
    // The attributes tell file from folder; they are then reset to normal, because DeleteFile
    // refuses a file marked read-only.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL | (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (!::DeleteFileA(path.c_str())) Fail("cannot delete " + path);
        return;
    }
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name != "." && name != "..") RemoveTree(path + "\\" + name);
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    // RemoveDirectory takes empty folders only, so the contents go first. The search has to be
    // closed by then too, since an open one keeps the folder in use.
    if (!::RemoveDirectoryA(path.c_str())) Fail("cannot remove " + path);
}

// Parents are made first. For "C:\a\b" the last backslash is at 4, so "C:\a" is made before it;
// there the backslash is at 2, the drive's root, and the recursion stops. The result of
// CreateDirectory is not looked at, because a folder that is already there is fine.
void MakeFolders(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('\\');
    if (slash != std::string::npos && slash > 2) MakeFolders(folder.substr(0, slash));
    ::CreateDirectoryA(folder.c_str(), nullptr);
}

// The result has no backslash at its end: "C:\app\a.txt" gives "C:\app". A bare name gives an
// empty string.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The user's Start Menu Programs folder, as the shell folders key of the registry has it.
std::string ProgramsFolder() {
    // RegGetValue checks the type and makes sure that the string ends in a zero. If the value
    // cannot be read the result is empty, and ${PROGRAMS} is then replaced by nothing.
    char value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    if (::RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       "Programs", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

// The user's local application data folder, as a program asks for it.
std::string LocalAppDataFolder() {
    char path[MAX_PATH] = {};
    return SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

// Today's local date, YYYYMMDD.
std::string Today() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// What the system's reg.exe prints for `reg query KEY`, and its exit code.
std::pair<DWORD, std::string> RegQuery(const std::string& key) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, sizeof system);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) Fail("cannot make a pipe for reg.exe");
    OwnedHandle reader(read), writer(write);
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + std::string(system) + "\\reg.exe\" query \"" + key + "\"";
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        Fail("cannot start " + command);
    ::CloseHandle(process.hThread);
    const OwnedHandle running(process.hProcess);
    writer.reset();
    std::string output;
    char buffer[4096];
    for (DWORD got = 0; ::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0;) output.append(buffer, got);
    ::WaitForSingleObject(process.hProcess, kTimeoutMs);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    return {code, output};
}

// The key that `reg query KEY` lists, every value of it as NAME|TYPE|DATA, from its
// output: the key's full name on a line of its own, then a line for each value, four
// blanks before it and between its name, type and data.
std::vector<std::string> RegValues(const std::string& key) {
    const auto [code, output] = RegQuery(key);
    if (code != 0) Fail("reg query " + key + " found no key (exit code " + std::to_string(code) + "):\n" + output);
    std::vector<std::string> values;
    std::istringstream lines(output);
    std::string line;
    bool header = false;
    const std::string gap = "    ";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.compare(0, gap.size(), gap) != 0) {
            if (header) Fail("reg query " + key + " lists a second key: " + line + "\n" + output);
            header = true;
            continue;
        }
        const std::size_t type = line.find(gap, gap.size());
        const std::size_t data = type == std::string::npos ? type : line.find(gap, type + gap.size());
        if (data == std::string::npos && (type == std::string::npos || line.size() <= type + gap.size()))
            Fail("reg query " + key + ": a value line of no type: " + line);
        const std::string name = line.substr(gap.size(), type - gap.size());
        const std::string typeName = line.substr(type + gap.size(), data == std::string::npos ? std::string::npos
                                                                                               : data - type - gap.size());
        values.push_back(name + "|" + typeName + "|" + (data == std::string::npos ? "" : line.substr(data + gap.size())));
    }
    if (!header) Fail("reg query " + key + " printed no key:\n" + output);
    std::sort(values.begin(), values.end());
    return values;
}

BOOL CALLBACK CollectAll(HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

class Driver {
public:
    // Runs after a failure as well as at the script's normal end. A wait of 0 only asks whether
    // the process has ended; one still running is terminated, with exit code 99, so no program
    // under test stays behind.
    ~Driver() {
        if (process_.hProcess != nullptr) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 99);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }

    // The first argument is the script's path, the others are NAME=VALUE pairs. Problems come out
    // as exceptions, which main turns into the exit code.
    void Run(const std::vector<std::string>& args);
    // The script's commands, as --help shows them.
    static void PrintCommands();

private:
    // ---- finding windows ----
    // The windows of the program; of one started to hand its work over (the uninstaller to
    // its temporary copy), also those of the programs it started, and theirs in turn.
    std::vector<HWND> TopLevel() const {
        ProcessWindows ctx{ProgramProcesses(), {}};
        ::EnumWindows(&CollectOfProcess, reinterpret_cast<LPARAM>(&ctx));
        return ctx.found;
    }

    std::vector<DWORD> ProgramProcesses() const {
        std::vector<DWORD> pids{process_.dwProcessId};
        if (!handsOver_) return pids;
        const OwnedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (snapshot.get() == INVALID_HANDLE_VALUE) return pids;
        std::vector<std::pair<DWORD, DWORD>> all;  // the process and its parent
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry))
            all.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
        for (std::size_t i = 0; i < pids.size(); ++i)
            for (const auto& [pid, parent] : all)
                if (parent == pids[i] && pid != parent && std::find(pids.begin(), pids.end(), pid) == pids.end())
                    pids.push_back(pid);
        // Each program handed over to is held from when it is first seen, so that its end is
        // known also once the program that started it has gone.
        for (std::size_t i = 1; i < pids.size(); ++i)
            if (handedOver_.find(pids[i]) == handedOver_.end())
                if (HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pids[i])) handedOver_[pids[i]] = OwnedHandle(h);
        return pids;
    }

    // Of a program that hands its work over: whether every program it handed over to has
    // ended (each that was seen while it ran).
    bool HandedOverEnded() const {
        for (const auto& [pid, handle] : handedOver_)
            if (::WaitForSingleObject(handle.get(), 0) != WAIT_OBJECT_0) return false;
        return true;
    }

    // EnumChildWindows also goes into the children of children, so the list holds all descendants
    // and not just the direct ones.
    static std::vector<HWND> Children(HWND parent) {
        std::vector<HWND> found;
        ::EnumChildWindows(parent, &CollectAll, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    std::vector<HWND> AllControls() const {
        std::vector<HWND> all;
        // Each top-level window is followed by its own descendants, so a search through the list
        // meets the controls of the topmost window first.
        for (HWND top : TopLevel()) {
            all.push_back(top);
            for (HWND c : Children(top)) all.push_back(c);
        }
        return all;
    }

    // Returns the first fit, or null without waiting; callers that need patience wrap it in
    // WaitFor. A null text accepts whatever the control shows, otherwise '*' works as in
    // TextMatches.
    HWND FindControl(const std::string& cls, const std::string* text, bool visibleOnly = true) const {
        for (HWND h : AllControls()) {
            if (!SameClass(ClassOf(h), cls)) continue;
            // IsWindowVisible also asks for visible parents, so a control on a hidden panel does
            // not count.
            if (visibleOnly && !::IsWindowVisible(h)) continue;
            // The text comes last because reading it sends a message that the program's thread has
            // to answer, while the tests above need no reply from it.
            if (text != nullptr && !TextMatches(TextOf(h), *text)) continue;
            return h;
        }
        return nullptr;
    }

    // A visible top-level window of another program.
    HWND OtherWindow(const std::string& cls, const std::string& title) const {
        std::vector<HWND> all;
        ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&all));
        for (HWND h : all) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(h, &pid);
            const std::vector<DWORD> program = ProgramProcesses();
            if (std::find(program.begin(), program.end(), pid) != program.end() || pid == ::GetCurrentProcessId())
                continue;
            if (SameClass(ClassOf(h), cls) && ::IsWindowVisible(h) && TextMatches(TextOf(h), title)) return h;
        }
        return nullptr;
    }

    // The topmost open dialog, or null when there is none at this moment.
    HWND Dialog() const {
        const auto all = Dialogs();
        return all.empty() ? nullptr : all.front();
    }

    // Every open message dialog of the program, topmost first (one dialog may be open
    // over another one's window: a question asked while another question waits).
    std::vector<HWND> Dialogs() const {
        std::vector<HWND> found;
        // "#32770" is the class that Windows gives its standard dialogs, message boxes among them.
        for (HWND h : TopLevel())
            if (ClassOf(h) == "#32770" && ::IsWindowVisible(h)) found.push_back(h);
        return found;
    }

    // Returns false when the time is up instead of failing, so that each caller can word its own
    // message, or go on. The condition is tested before the clock is looked at and so runs at
    // least once, even with a timeout of 0.
    template <class F>
    bool WaitFor(F condition, DWORD timeout = kTimeoutMs) const {
        const DWORD start = ::GetTickCount();
        for (;;) {
            if (condition()) return true;
            // The unsigned difference stays right when the tick counter wraps: from FFFFFFF0 to
            // 00000010 it is 32 ms.
            if (::GetTickCount() - start > timeout) return false;
            ::Sleep(pollMs_);
        }
    }

    // The text may hold '*'. The command expect-text is nothing but this wait, and click uses the
    // window that it returns.
    HWND WaitControl(const std::string& cls, const std::string& text) const {
        HWND found = nullptr;
        // The condition stores the window that it found, so the one returned is the one that
        // passed the test, without a second search.
        if (!WaitFor([&] { return (found = FindControl(cls, &text)) != nullptr; }))
            Fail("no visible " + cls + " \"" + text + "\"" + Visible());
        return found;
    }

    // What is on the screen, for failure messages.
    std::string Visible() const {
        // Gathered when the failure happens, so it may already differ a little from what the last
        // look of the wait saw.
        std::string s = "\n  visible now:";
        for (HWND h : AllControls())
            if (::IsWindowVisible(h)) s += "\n    " + ClassOf(h) + " \"" + TextOf(h) + "\"";
        return s;
    }

    // GetFocus sees the caller's own input queue only, so the state of the program's first thread
    // is asked for instead. If that names no window, a visible window with an owner is tried, as
    // dialogs usually have one, and then the topmost window.
    HWND FocusWindow() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (::GetGUIThreadInfo(process_.dwThreadId, &info)) {
            if (info.hwndFocus != nullptr) return info.hwndFocus;
            if (info.hwndActive != nullptr) return info.hwndActive;
        }
        const auto top = TopLevel();
        for (HWND h : top)
            if (::IsWindowVisible(h) && ::GetWindow(h, GW_OWNER) != nullptr) return h;
        return top.empty() ? nullptr : top.front();
    }

    // ---- commands ----
    // Waits until the program takes input (WaitForInputIdle), unless `windowless`: a program
    // that makes no window is waited for until it ends. `handsOver`: the program hands its
    // work to one it starts (the uninstaller to its temporary copy), whose windows count as
    // its own.
    void Start(const std::string& path, const std::string& workdir, const std::string& arguments = {},
               bool windowless = false, bool handsOver = false) {
        handsOver_ = handsOver;
        handedOver_.clear();
        if (process_.hProcess != nullptr) {
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
            process_ = PROCESS_INFORMATION{};
        }
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
        std::string folder = workdir.empty() ? path.substr(0, path.find_last_of("\\/") + 1) : workdir;
        if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &si, &process_))
            Fail("cannot start " + path);
        // (A program that hands over makes no window of its own to wait for.)
        if (!windowless && !handsOver) ::WaitForInputIdle(process_.hProcess, 10000);
    }

    void Click(HWND h) {
        // Posted and not sent: a button that opens a modal dialog would keep SendMessage from
        // returning until the dialog is closed, and the driver could not answer it.
        if (SameClass(ClassOf(h), "Button")) {
            ::PostMessageA(h, BM_CLICK, 0, 0);
            return;
        }
        // Other controls get the two messages of a left click at their middle. A client rectangle
        // starts at 0,0, so half of right and bottom is the centre.
        RECT r{};
        ::GetClientRect(h, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        ::PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(h, WM_LBUTTONUP, 0, at);
    }

    // SetFocus works only within the caller's own input queue, so the driver's queue is joined to
    // that of the control's thread for these calls and parted again afterwards. The top-level
    // window is brought to the foreground first, as a control cannot be that by itself.
    void Focus(HWND h) {
        const DWORD mine = ::GetCurrentThreadId();
        const DWORD theirs = ::GetWindowThreadProcessId(h, nullptr);
        ::AttachThreadInput(mine, theirs, TRUE);
        ::SetForegroundWindow(::GetAncestor(h, GA_ROOT));
        ::SetFocus(h);
        ::AttachThreadInput(mine, theirs, FALSE);
        // The focus is confirmed by the same function that Key and Type use to find their target,
        // so keys that follow go to this control.
        if (!WaitFor([&] { return FocusWindow() == h; }, 5000)) Fail("the control did not take the focus");
    }

    // Posts the messages straight to the focused window, without the system's input queue.
    // PressKeys is the counterpart that works as a real keyboard does.
    void Key(const std::string& name) {
        static const std::map<std::string, WPARAM> keys = {
            {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE}};
        const auto it = keys.find(name);
        if (it == keys.end()) Fail("unknown key " + name);
        HWND target = FocusWindow();
        if (target == nullptr) Fail("no window to send the key to");
        // The scan code belongs in bits 16 to 23 of lParam and the repeat count 1 in the low word;
        // a release also sets the top two bits. RETURN has scan code 1C, so down is 001C0001 and
        // up is C01C0001.
        const UINT scan = ::MapVirtualKeyA(static_cast<UINT>(it->second), MAPVK_VK_TO_VSC);
        ::PostMessageA(target, WM_KEYDOWN, it->second, static_cast<LPARAM>(1 | scan << 16));
        ::PostMessageA(target, WM_KEYUP, it->second, static_cast<LPARAM>(1 | scan << 16 | 0xC0000000u));
    }

    void Type(const std::string& text) {
        HWND target = FocusWindow();
        if (target == nullptr) Fail("no window to type into");
        // The cast keeps characters above 127 from turning negative: E4 would otherwise be sent as
        // FFFFFFE4.
        for (const char c : text) ::PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    // Lines of lists and drop-downs are picked as a user does with the keyboard: typing
    // the first letter selects the next line that starts with it. (Their text cannot be
    // read reliably from another process.)
    static void TypeInitial(HWND h, const std::string& item) {
        if (item.empty()) Fail("no line to pick");
        ::PostMessageA(h, WM_CHAR, static_cast<unsigned char>(item[0]), 1);
    }

    void OpenItem(const std::string& cls, const std::string& item) {
        // The first visible list of the class is used; its lines are not looked at until the
        // letter has been typed.
        HWND list = nullptr;
        if (!WaitFor([&] { return (list = FindControl(cls, nullptr)) != nullptr; })) Fail("no visible " + cls);
        // Other lines may start with the same letter (a folder above the one meant, say):
        // the letter again moves on to the next of them, until the selected line is the
        // item. Where the line's text cannot be read, the first such line is taken.
        const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
        // The line reached by the latest letter. The double click below is aimed with it.
        LRESULT index = -1;
        // One letter for each line of the list at most, which is enough to come round to the start
        // again. When the count is 0 or an error, one try is still made.
        for (LRESULT tries = 0; tries < std::max<LRESULT>(count, 1); ++tries) {
            TypeInitial(list, item);
            ::Sleep(300);
            // The letter was only posted, so the pause before this gives the list time to move its
            // selection.
            index = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (index < 0) Fail("no line selected in " + cls);
            const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
            // No readable length, or one too large for the buffers here: the line that the letter
            // picked is kept.
            if (length <= 0 || length > 1024) break;
            // Asked for in UTF-16: the line comes across the process boundary as such.
            std::vector<wchar_t> wide(static_cast<std::size_t>(length) + 1);
            // The extra element made above is for the closing zero, which LB_GETTEXT writes but
            // LB_GETTEXTLEN does not count.
            if (::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.data())) <= 0)
                break;
            // The array is longer than the 1024 characters let through above, and the conversion
            // is told one byte less than its size, so the last byte stays zero.
            char text[1100] = {};
            ::WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text, sizeof text - 1, nullptr, nullptr);
            if (::lstrcmpiA(text, item.c_str()) == 0) break;
        }
        const LRESULT top = ::SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        const LRESULT height = ::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        const int y = static_cast<int>((index - top) * height + height / 2);
        // The point lies 20 pixels in from the left edge. The messages that follow are those of a
        // real double click: down, up, double click, up.
        const LPARAM at = MAKELPARAM(20, y);
        ::PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
        ::PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
    }

    // Types the letter once and does not read the selection back, so a script that needs to be
    // certain has to check the effect.
    void PickItem(const std::string& cls, const std::string& item) {
        HWND combo = nullptr;
        if (!WaitFor([&] { return (combo = FindControl(cls, nullptr)) != nullptr; })) Fail("no visible " + cls);
        TypeInitial(combo, item);
    }

    // What a person would read off a message box, in the form in which scripts state it.
    struct DialogContent {
        std::string caption;
        std::vector<std::string> buttons;
        std::string text;
    };

    // A snapshot: a dialog that is still being built gives fewer buttons or no text, so
    // ExpectDialog and SettledDialog read it again until it is complete.
    static DialogContent ReadDialog(HWND dialog) {
        DialogContent d;
        d.caption = TextOf(dialog);
        for (HWND c : Children(dialog)) {
            const std::string cls = ClassOf(c);
            if (!::IsWindowVisible(c)) continue;
            // Buttons keep the order in which the dialog lists its children. Of the visible static
            // controls, those that show an icon are passed over and the longest text is taken as
            // the message.
            if (SameClass(cls, "Button")) d.buttons.push_back(TextOf(c));
            else if (SameClass(cls, "Static") && (::GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
                const std::string t = TextOf(c);
                if (t.size() > d.text.size()) d.text = t;
            }
        }
        // '&' marks the access key and is not displayed: "&Yes" becomes "Yes".
        for (auto& b : d.buttons) b.erase(std::remove(b.begin(), b.end(), '&'), b.end());
        return d;
    }

    void ExpectDialog(const std::string& caption, const std::string& buttons, const std::string& text) {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = Dialog()) != nullptr; })) Fail("no dialog" + Visible());
        DialogContent d;
        std::string joined;
        // The dialog fills in its controls while it appears; of several open dialogs the
        // one that matches counts.
        WaitFor([&] {
            for (HWND candidate : Dialogs()) {
                dialog = candidate;
                d = ReadDialog(dialog);
                joined.clear();
                for (const auto& b : d.buttons) joined += (joined.empty() ? "" : ",") + b;
                if (d.caption == caption && joined == buttons && TextMatches(d.text, text)) return true;
            }
            return false;
        }, 5000);
        if (d.caption != caption) Fail("dialog caption \"" + d.caption + "\", expected \"" + caption + "\"");
        if (joined != buttons) Fail("dialog buttons \"" + joined + "\", expected \"" + buttons + "\"");
        if (!TextMatches(d.text, text)) Fail("dialog text \"" + d.text + "\", expected \"" + text + "\"");
        dialog_ = dialog;
        // Keys that follow go where a person's would: to the dialog, once it is active.
        WaitUntilActive(dialog);
    }

    // The dialog that expect-dialog matched while it is open, or else the topmost open one.
    HWND OpenDialog() const {
        // The remembered handle is tested with IsWindow, because the program may have closed the
        // dialog on its own since it was matched.
        HWND dialog = dialog_ != nullptr && ::IsWindow(dialog_) ? dialog_ : Dialog();
        if (dialog == nullptr) Fail("no dialog");
        return dialog;
    }

    // The button of the open dialog with that text ('&' left out).
    HWND DialogButton(const std::string& button) const {
        // Looks in the dialog that OpenDialog chooses, so it follows the same rule about the
        // remembered and the topmost one.
        HWND target = nullptr;
        for (HWND c : Children(OpenDialog())) {
            std::string t = TextOf(c);
            t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
            if (SameClass(ClassOf(c), "Button") && t == button) target = c;
        }
        if (target == nullptr) Fail("the dialog has no button " + button);
        return target;
    }

    void Answer(const std::string& button) {
        // Taken before the click, as afterwards the search could find the next dialog and the wait
        // below would watch the wrong window.
        HWND dialog = OpenDialog();
        ::PostMessageA(DialogButton(button), BM_CLICK, 0, 0);
        // A dialog may be hidden instead of destroyed when it closes, so either counts.
        if (!WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }))
            Fail("the dialog stayed open after " + button);
        // Forgotten, so that the next command looks for whichever dialog is open then.
        dialog_ = nullptr;
    }

    // Copies the screen into a bitmap in memory, fetches its pixels as 24-bit rows and writes them
    // behind the two BMP headers.
    void Screenshot(const std::string& file) const {
        const int w = ::GetSystemMetrics(SM_CXSCREEN);
        const int h = ::GetSystemMetrics(SM_CYSCREEN);
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        // The old object is kept because GetDIBits requires that the bitmap is no longer selected
        // into a device context, so it is put back right after the copy.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof bih;
        bih.biWidth = w;
        bih.biHeight = h;  // bottom-up, as BMP files store it
        bih.biPlanes = 1;
        bih.biBitCount = 24;
        // BMP rows are padded to a multiple of 4 bytes. A width of 1366 needs 4098 bytes: 4098 + 3
        // = 4101, and clearing the low two bits gives 4100.
        const int stride = (w * 3 + 3) & ~3;
        std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
        ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih),
                    DIB_RGB_COLORS);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        BITMAPFILEHEADER bfh{};
        // The letters "BM" as a little-endian word, the mark at the start of a BMP file.
        bfh.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes into the file.
        bfh.bfOffBits = sizeof bfh + sizeof bih;
        bfh.bfSize = static_cast<DWORD>(bfh.bfOffBits + pixels.size());
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&bfh), sizeof bfh);
        out.write(reinterpret_cast<const char*>(&bih), sizeof bih);
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        // One test covers the opening and all three writes, since a stream that has failed stays
        // failed.
        if (!out) Fail("cannot write " + file);
    }

    // One line for each visible window, with its fields in a fixed order and separated by blanks,
    // so that another program can read them.
    void Report(const std::string& file) const {
        std::ofstream out(file);
        HDC screen = ::GetDC(nullptr);
        out << "screen " << ::GetSystemMetrics(SM_CXSCREEN) << ' ' << ::GetSystemMetrics(SM_CYSCREEN) << '\n';
        out << "dpi " << ::GetDeviceCaps(screen, LOGPIXELSY) << '\n';
        ::ReleaseDC(nullptr, screen);
        for (HWND h : AllControls()) {
            if (!::IsWindowVisible(h)) continue;
            RECT r{};
            ::GetWindowRect(h, &r);
            RECT c{};
            ::GetClientRect(h, &c);
            // The client area is written as its top left corner on the screen and then its width
            // and height, because the right and bottom of a client rectangle are just those.
            POINT origin{0, 0};
            ::ClientToScreen(h, &origin);
            // The text stands last because it may hold blanks itself.
            out << "window " << ClassOf(h) << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom
                << " client " << origin.x << ' ' << origin.y << ' ' << c.right << ' ' << c.bottom << " zoomed "
                << (::IsZoomed(h) ? 1 : 0) << " text " << TextOf(h) << '\n';
        }
        if (!out) Fail("cannot write " + file);
    }

    // Of a program that hands its work over, the programs it handed over to are looked for
    // while it runs and waited for once it has ended.
    void ExpectExit(DWORD code) {
        const DWORD started = ::GetTickCount();
        while (::WaitForSingleObject(process_.hProcess, handsOver_ ? 10 : kTimeoutMs) != WAIT_OBJECT_0) {
            if (!handsOver_ || ::GetTickCount() - started > kTimeoutMs) Fail("the program is still running");
            ProgramProcesses();
        }
        if (handsOver_ && !WaitFor([&] { return HandedOverEnded(); }))
            Fail("a program that it handed its work over to is still running");
        DWORD actual = 0;
        ::GetExitCodeProcess(process_.hProcess, &actual);
        if (actual != code) Fail("exit code " + std::to_string(actual) + ", expected " + std::to_string(code));
    }

    // The libraries the program has loaded: upper-case file name to full path.
    std::map<std::string, std::string> Modules() const {
        std::map<std::string, std::string> found;
        // A picture of the moment: libraries loaded later are missing, so a script has to make the
        // program load them before it checks.
        const OwnedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId));
        if (snapshot.get() == INVALID_HANDLE_VALUE) Fail("cannot list the program's libraries");
        MODULEENTRY32 entry{};
        // Module32First fails unless the caller has filled in the size of the structure.
        entry.dwSize = sizeof entry;
        // File names are compared without case, hence the upper-case key. Of two libraries with
        // the same file name the one listed later stays.
        for (BOOL more = ::Module32First(snapshot.get(), &entry); more; more = ::Module32Next(snapshot.get(), &entry))
            found[UpperCase(entry.szModule)] = entry.szExePath;
        return found;
    }

    // LoadLibraryA(name) run by a thread of the program. kernel32 lies at the same address
    // in every process of a session, so the driver's address of LoadLibraryA is the program's.
    void LoadInProgram(const std::string& name) const {
        // LoadLibraryA takes one pointer and returns one value, as a thread's start function does,
        // so it can serve as one. The step through void* only converts the pointer type.
        const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        // The thread reads the name in the address space of the program, so the text, with its
        // closing zero, has to be copied there first.
        void* remote = ::VirtualAllocEx(process_.hProcess, nullptr, name.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                        PAGE_READWRITE);
        if (remote == nullptr) Fail("cannot reach the program's memory");
        const bool written = ::WriteProcessMemory(process_.hProcess, remote, name.c_str(), name.size() + 1, nullptr);
        // If the copy failed, no thread is started and the owner stays empty, which is reported
        // below once the memory has been given back.
        const OwnedHandle thread(
            written ? ::CreateRemoteThread(process_.hProcess, nullptr, 0, load, remote, 0, nullptr) : nullptr);
        // The thread's exit code is what LoadLibraryA returned, cut to 32 bits. It is not used as
        // a handle, only tested for 0.
        DWORD module = 0;
        if (thread) {
            ::WaitForSingleObject(thread.get(), kTimeoutMs);
            ::GetExitCodeThread(thread.get(), &module);
        }
        ::VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        // Comes after the memory is freed because Fail throws.
        if (!thread) Fail("cannot start a thread in the program");
        // A library that is not found is printed and does not fail the step; expect-modules is the
        // command that judges what got loaded.
        std::printf("  %s: %s\n", name.c_str(), module != 0 ? "loaded" : "not found");
    }

    // ---- the script's commands ----
    using Words = std::vector<std::string>;  // the command's name, then its arguments

    // One row of the command table. Execute uses the name, the count and the function, and
    // PrintCommands the texts.
    struct Command {
        const char* name;
        // Without the command's own name: Execute asks for one word more than this.
        std::size_t arguments;  // how many it needs at least
        // A plain function pointer, so the lambdas in the table can capture nothing and are given
        // the driver as a parameter.
        void (*run)(Driver& d, const Words& w);
        const char* usage;  // its arguments
        const char* help;
    };
    // Defined after the class; as a member it may call the private methods.
    static const Command kCommands[];

    void Execute(const Words& w);

    // Looks at top-level windows only, and the title has to be equal: '*' is not a wildcard here,
    // unlike in WaitControl.
    void WaitWindow(const Words& w) {
        const bool found = WaitFor([&] {
            for (HWND h : TopLevel())
                if (SameClass(ClassOf(h), w[1]) && ::IsWindowVisible(h) && (w.size() < 3 || TextOf(h) == w[2]))
                    return true;
            return false;
        });
        if (!found) Fail("no window " + w[1] + Visible());
    }

    void FocusCommand(const Words& w) {
        HWND h = w.size() > 2 ? WaitControl(w[1], w[2]) : nullptr;
        // The window is null only if the script gave no text, because WaitControl either returns a
        // window or throws. The first visible control of the class is then used.
        if (h == nullptr && !WaitFor([&] { return (h = FindControl(w[1], nullptr)) != nullptr; }))
            Fail("no visible " + w[1]);
        Focus(h);
    }

    void SetText(const Words& w) {
        HWND h = nullptr;
        if (!WaitFor([&] { return (h = FindControl(w[1], nullptr)) != nullptr; })) Fail("no visible " + w[1]);
        // The text is sent, not posted, so the control normally has it when the command ends. A
        // program that hangs or needs more than 5 seconds is not waited for any longer.
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w[2].c_str()), SMTO_ABORTIFHUNG, 5000, &result);
    }

    void ExpectNoText(const Words& w) {
        // Waits for the text to go away and passes at once if it is not there, so a text that is
        // yet to appear is not caught.
        if (!WaitFor([&] { return FindControl(w[1], &w[2]) == nullptr; }))
            Fail("still visible: " + w[1] + " \"" + w[2] + "\"");
    }

    void MoveDialog(const Words& w) {
        HWND dialog = OpenDialog();
        ::SetWindowPos(dialog, nullptr, std::stoi(w[1]), std::stoi(w[2]), 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // That something does not happen cannot be waited for, so the program gets one second in which
    // a dialog could appear, and then a single look decides.
    void ExpectNoDialog() {
        ::Sleep(1000);
        if (HWND d = Dialog()) Fail("a dialog is open: " + ReadDialog(d).text);
    }

    // Starts the program with that command line after its path and waits until it ends,
    // looking every millisecond for a window of its own (top level, shown or not); with a
    // screenshot file, the screen is saved a tenth of a second after the start, while it runs.
    void RunWindowless(const Words& w, bool handsOver = false) {
        const DWORD code = static_cast<DWORD>(std::stoul(w[1]));
        Start(w[2], std::string(), w[3], true, handsOver);
        const std::string shot = w.size() > 4 ? w[4] : std::string();
        const DWORD started = ::GetTickCount();
        bool shotTaken = shot.empty();
        for (;;) {
            for (HWND h : TopLevel())
                Fail("the program made a window: " + ClassOf(h) + " \"" + TextOf(h) + "\"" +
                     (::IsWindowVisible(h) ? " (shown)" : " (hidden)"));
            if (::WaitForSingleObject(process_.hProcess, 1) == WAIT_OBJECT_0 && HandedOverEnded()) break;
            if (::GetTickCount() - started > kTimeoutMs) Fail("the program is still running");
            if (!shotTaken && ::GetTickCount() - started >= 100) {
                Screenshot(shot);
                shotTaken = true;
                if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0)
                    Fail("the program ended before the screenshot was taken");
            }
        }
        std::printf("  ended after %.2f s\n", (::GetTickCount() - started) / 1000.0);
        if (!shotTaken) Fail("the program ended within a tenth of a second, before the screenshot");
        DWORD actual = 0;
        ::GetExitCodeProcess(process_.hProcess, &actual);
        if (actual != code) Fail("exit code " + std::to_string(actual) + ", expected " + std::to_string(code));
    }

    void ExpectRunning() {
        ::Sleep(500);
        // WAIT_TIMEOUT from a wait of 0 means that the process has not ended. The pause before it
        // lets a program that is about to end do so.
        if (::WaitForSingleObject(process_.hProcess, 0) != WAIT_TIMEOUT) Fail("the program has ended");
    }

    // Posts the command that the close box gives, so the program may ask its questions without
    // blocking the driver. If several visible windows have the class, the last one in the
    // enumeration gets it, and there is no wait for a window to appear.
    void Close(const std::string& cls) {
        HWND h = nullptr;
        for (HWND top : TopLevel())
            if (SameClass(ClassOf(top), cls) && ::IsWindowVisible(top)) h = top;
        if (h == nullptr) Fail("no window " + cls);
        ::PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    // ---- real input: the system's input queue, as a person's mouse and keyboard ----
    // Activation, z-order, focus and keyboard routing are then the system's: a click lands
    // on whatever window is topmost at that point, a key goes to the focused window of the
    // active one.

    static void SendInputs(std::vector<INPUT>& inputs) {
        // SendInput puts the whole group into the queue without other input in between, and
        // returns how many events it took. Fewer means that the system refused them.
        if (::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
            Fail("the input queue took not all of the input");
        ::Sleep(300);  // for the program to take it in
    }

    // Takes screen pixels and scales them so that the last pixel reaches the end of the range: on
    // a screen 1024 wide, x = 1023 gives 1023 * 65535 / 1023 = 65535, and x = 0 stays 0.
    static void MouseClickAt(POINT at) {
        // Absolute positions in 1/65535 of the screen.
        const LONG x = MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        const LONG y = MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        // The pointer arrives first and rests a moment, as a hand's does, then the button.
        for (const DWORD flags : {DWORD{MOUSEEVENTF_MOVE}, DWORD{MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP}}) {
            std::vector<INPUT> inputs;
            // The outer flags choose the events of each round: the first sends the move alone, the
            // second sends the press and the release as one group.
            for (const DWORD one : {DWORD{MOUSEEVENTF_MOVE}, DWORD{MOUSEEVENTF_LEFTDOWN}, DWORD{MOUSEEVENTF_LEFTUP}}) {
                if ((flags & one) == 0) continue;
                INPUT in{};
                in.type = INPUT_MOUSE;
                in.mi.dx = x;
                in.mi.dy = y;
                // The button events carry the position as well, so they land on the point even if
                // the pointer was moved in between.
                in.mi.dwFlags = one | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
                inputs.push_back(in);
            }
            SendInputs(inputs);
        }
    }

    // In screen coordinates, as MouseClickAt and WindowFromPoint expect: left 100 and right 180
    // give x = 140.
    static POINT CentreOf(HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The close box of a top-level window: the point of its caption that the window itself
    // names as such.
    static POINT CloseBoxOf(HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        // Searches from the top right corner inwards in steps of 2 pixels, over an area up to 60
        // high and 120 wide. WM_NCHITTEST takes screen coordinates and answers with the part of
        // the window at that point, whatever the size or style of the caption.
        for (int y = r.top + 2; y < r.top + 60; y += 2)
            for (int x = r.right - 2; x > r.right - 120; x -= 2) {
                // Starts at 0, which is no part of a window, so a message that gets no answer does
                // not count as a hit.
                DWORD_PTR hit = 0;
                ::SendMessageTimeoutA(h, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &hit);
                if (hit == HTCLOSE) return POINT{x, y};
            }
        Fail("the window has no close box");
    }

    // Waits for the window, unlike Close. If several visible ones have the class, the last in the
    // enumeration is returned.
    HWND TopLevelOfClass(const std::string& cls) const {
        HWND h = nullptr;
        WaitFor([&] {
            for (HWND top : TopLevel())
                if (SameClass(ClassOf(top), cls) && ::IsWindowVisible(top)) h = top;
            return h != nullptr;
        });
        if (h == nullptr) Fail("no window " + cls + Visible());
        return h;
    }


    // The program's active window is the dialog: it has set itself up and takes input.
    void WaitUntilActive(HWND dialog) const {
        // The result is dropped: after 5 seconds the caller goes on and its own check decides. The
        // thread is that of the dialog, which need not be the program's first one.
        WaitFor([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndActive == dialog;
        }, 5000);
    }

    // A real click on a button of the open dialog, which must then close.
    void MouseAnswer(const std::string& button) {
        HWND dialog = OpenDialog();
        // A click sent while the dialog is still being set up could be lost, so it waits until the
        // dialog is active.
        WaitUntilActive(dialog);
        // Goes to the button's centre on the screen, whatever lies there. If another window covers
        // it the dialog stays open, and the message below names that window.
        MouseClickAt(CentreOf(DialogButton(button)));
        if (!WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 5000))
            Fail("the dialog stayed open after a click on " + button + ": " + Covering(dialog));
        dialog_ = nullptr;
    }

    void MouseCloseDialog() {
        HWND dialog = OpenDialog();
        WaitUntilActive(dialog);
        MouseClickAt(CloseBoxOf(dialog));
        // How the program takes the closing does not matter here; only the dialog has to go.
        if (!WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 5000))
            Fail("the dialog stayed open after a click on its close box");
        dialog_ = nullptr;
    }

    // What a click at a window's centre would land on, when that is not the window.
    static std::string Covering(HWND h) {
        HWND hit = ::WindowFromPoint(CentreOf(h));
        // A hit on one of the window's own children counts as the window. ExpectWindowOnTop
        // compares this exact text, so the two have to change together.
        if (hit == h || ::IsChild(h, hit)) return "it is on top";
        HWND root = ::GetAncestor(hit, GA_ROOT);
        return "it lies under " + ClassOf(root) + " \"" + TextOf(root) + "\"";
    }

    // Keys by name, pressed in turn; NAME+NAME holds the first down while the second is
    // pressed (ALT+F4).
    static void PressKeys(const Words& w) {
        static const std::map<std::string, WORD> keys = {
            {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},   {"SPACE", VK_SPACE},
            {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"ALT", VK_MENU}, {"F4", VK_F4},
            {"HOME", VK_HOME},     {"END", VK_END},       {"SHIFT", VK_SHIFT}};
        for (std::size_t i = 1; i < w.size(); ++i) {
            std::vector<WORD> held;
            std::stringstream parts(w[i]);
            for (std::string part; std::getline(parts, part, '+');) {
                const auto it = keys.find(part);
                if (it != keys.end()) held.push_back(it->second);
                else if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
                    held.push_back(static_cast<WORD>(std::toupper(static_cast<unsigned char>(part[0]))));
                else Fail("unknown key " + part);
            }
            std::vector<INPUT> inputs;
            const auto key = [&](WORD vk, DWORD flags) {
                INPUT in{};
                in.type = INPUT_KEYBOARD;
                in.ki.wVk = vk;
                in.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
                in.ki.dwFlags = flags;
                inputs.push_back(in);
            };
            for (const WORD vk : held) key(vk, 0);
            for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, KEYEVENTF_KEYUP);
            SendInputs(inputs);
        }
    }

    // Each character as a key of its own (pressed and released), as the keyboard sends
    // what it has no key for; a blank by the space bar.
    static void TypeKeys(const std::string& text) {
        std::vector<INPUT> inputs;
        for (const char c : text)
            for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
                INPUT in{};
                in.type = INPUT_KEYBOARD;
                if (c == ' ') {
                    in.ki.wVk = VK_SPACE;
                    in.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(VK_SPACE, MAPVK_VK_TO_VSC));
                    in.ki.dwFlags = up;
                } else {
                    in.ki.wScan = static_cast<unsigned char>(c);
                    in.ki.dwFlags = KEYEVENTF_UNICODE | up;
                }
                inputs.push_back(in);
            }
        if (!inputs.empty()) SendInputs(inputs);
    }

    void ExpectDialogWithinScreen() {
        HWND dialog = OpenDialog();
        RECT r{};
        ::GetWindowRect(dialog, &r);
        const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
            Fail("the dialog lies at (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
                 std::to_string(r.right) + ", " + std::to_string(r.bottom) + "), the screen is " +
                 std::to_string(width) + "x" + std::to_string(height));
    }

    // The open dialog is what a person sees and can use: a click on each of its buttons
    // lands on it, and every other window of the program takes no input.
    void ExpectDialogOnTop() {
        // Has two parts: the dialog's visible buttons can be reached with the mouse, and the rest
        // of the program is blocked, as a modal dialog should make it.
        HWND dialog = OpenDialog();
        for (HWND c : Children(dialog))
            if (SameClass(ClassOf(c), "Button") && ::IsWindowVisible(c)) {
                HWND hit = ::WindowFromPoint(CentreOf(c));
                // The button itself has to be hit. Otherwise the message names the top-level
                // window found at that point.
                if (hit != c) {
                    HWND root = ::GetAncestor(hit, GA_ROOT);
                    Fail("the dialog's button " + TextOf(c) + " lies under " + ClassOf(root) + " \"" + TextOf(root) +
                         "\"");
                }
            }
        // (A window without area, the application window that carries the task-bar button,
        // takes no click.)
        for (HWND top : TopLevel()) {
            RECT r{};
            ::GetWindowRect(top, &r);
            // A modal dialog disables the windows it blocks, so one that is visible, enabled and
            // has a width would still react to the user.
            if (top != dialog && ::IsWindowVisible(top) && ::IsWindowEnabled(top) && r.right > r.left)
                Fail(ClassOf(top) + " \"" + TextOf(top) + "\" takes input while the dialog is open");
        }
    }

    // The window is shown and enabled and nothing covers its centre.
    void ExpectWindowOnTop(const std::string& cls) {
        HWND h = TopLevelOfClass(cls);
        if (!::IsWindowEnabled(h)) Fail(cls + " takes no input");
        const std::string covering = Covering(h);
        // Compared with the wording of Covering, which otherwise describes what lies over the
        // window.
        if (covering != "it is on top") Fail(cls + ": " + covering);
    }

    // The pixels of a rectangle of a device context, 32 bits each.
    static std::vector<std::uint32_t> Pixels(HDC source, int x, int y, int w, int h) {
        HDC memory = ::CreateCompatibleDC(source);
        HBITMAP bitmap = ::CreateCompatibleBitmap(source, w, h);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
        ::SelectObject(memory, old);
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof bih;
        bih.biWidth = w;
        bih.biHeight = -h;
        bih.biPlanes = 1;
        bih.biBitCount = 32;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih),
                    DIB_RGB_COLORS);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        return pixels;
    }

    // The share of the window's own pixels (what it has drawn, as its window DC holds
    // them) that the screen shows where it lies: what a person sees of it.
    static int PercentInSight(HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        const int w = r.right - r.left, height = r.bottom - r.top;
        if (w <= 0 || height <= 0) return 0;
        HDC own = ::GetWindowDC(h);
        const auto drawn = Pixels(own, 0, 0, w, height);
        ::ReleaseDC(h, own);
        HDC screen = ::GetDC(nullptr);
        const auto shown = Pixels(screen, r.left, r.top, w, height);
        ::ReleaseDC(nullptr, screen);
        std::size_t same = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) same += (drawn[i] & 0xFFFFFF) == (shown[i] & 0xFFFFFF);
        return static_cast<int>(same * 100 / drawn.size());
    }

    // The window lies above the other one in the z-order, no shown window covers any part
    // of it, and the screen shows it: a person sees all of it, also while a question is
    // open over it. (The screen is read too: under Wine the window manager's order, which
    // the first two checks read, and what the screen shows can differ.) What it draws
    // while it is read (the line of the file at hand, the bar) may leave a few pixels
    // unlike. With "while-shown" the check is made again and again until the window has
    // gone, each time allowing a second for it to come true.
    void ExpectInFront(const Words& w) {
        const std::string& cls = w[1];
        const std::string& below = w[2];
        const bool whileShown = w.size() > 3 && w[3] == "while-shown";
        const HWND front = TopLevelOfClass(cls);
        const HWND back = TopLevelOfClass(below);
        const auto gone = [&] { return !::IsWindow(front) || !::IsWindowVisible(front); };
        // What keeps it from being in front; empty: nothing.
        const auto problem = [&]() -> std::string {
            RECT area{};
            ::GetWindowRect(front, &area);
            std::vector<HWND> all;
            ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&all));  // the top one first
            for (HWND h : all) {
                if (h == front) break;
                if (h == back) return cls + " lies below " + below + " in the z-order";
                RECT r{}, common{};
                if (::IsWindowVisible(h) && ::GetWindowRect(h, &r) && ::IntersectRect(&common, &r, &area))
                    return cls + " is covered by " + ClassOf(h) + " \"" + TextOf(h) + "\"";
            }
            const int seen = PercentInSight(front);
            if (seen >= 90) return {};
            return "the screen shows " + std::to_string(seen) + "% of " + cls + "'s pixels where it lies";
        };
        do {
            std::string why;  // the last thing that kept it from being in front
            const auto inFront = [&] {
                if (gone()) return true;
                const std::string now = problem();
                if (!now.empty()) why = now;
                return now.empty();
            };
            if (!WaitFor(inFront, whileShown ? 1000 : 5000)) Fail(why);
            if (!whileShown && gone()) Fail(cls + " has gone" + (why.empty() ? "" : "; before, " + why));
            ::Sleep(pollMs_);
        } while (whileShown && !gone());
    }

    // Binary mode writes the text as the script has it, with no line end added, so that
    // expect-file can compare it byte for byte.
    static void WriteTextFile(const std::string& path, const std::string& text) {
        MakeFolders(ParentOf(path));
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out) Fail("cannot write " + path);
    }

    static void ExpectFile(const Words& w) {
        const DWORD a = ::GetFileAttributesA(w[1].c_str());
        // A folder of that name does not count as the file.
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail("no file " + w[1]);
        if (w.size() > 2) {
            const auto bytes = ReadWholeFile(w[1]);
            // The whole content is compared, so a line end in the file has to be accounted for as
            // well.
            const std::string text(bytes.begin(), bytes.end());
            if (text != w[2]) Fail(w[1] + " holds \"" + text + "\", expected \"" + w[2] + "\"");
        }
    }

    static void ExpectSameFile(const std::string& a, const std::string& b) {
        if (ReadWholeFile(a) != ReadWholeFile(b)) Fail(a + " and " + b + " differ");
    }

    // The two folders hold the same files (names in the same letter case), byte for byte;
    // the files `besides` (names relative to ACTUAL) are in ACTUAL only and not compared.
    static void ExpectSameTree(const std::string& expected, const std::string& actual,
                               const std::vector<std::string>& besides = {}) {
        std::vector<std::string> want, have;
        ListFiles(expected, "", want);
        ListFiles(actual, "", have);
        for (const std::string& name : besides) {
            const auto it = std::find(have.begin(), have.end(), name);
            if (it == have.end()) Fail(actual + " holds no " + name);
            have.erase(it);
        }
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        if (want.empty()) Fail(expected + " holds no file");
        if (want != have) {
            std::string text;
            for (const auto& name : have) text += " " + name;
            Fail(actual + " holds" + text + ", not the " + std::to_string(want.size()) + " files of " + expected);
        }
        for (const auto& name : want)
            if (ReadWholeFile(expected + "\\" + name) != ReadWholeFile(actual + "\\" + name))
                Fail(actual + "\\" + name + " differs from " + expected + "\\" + name);
        std::printf("  %zu files, the same bytes\n", want.size());
    }

    // A log of the setup: UTF-8 throughout, every line ended by CR LF; each pattern matches
    // a whole line ('*' any run), each after the line of the one before it. The lines are
    // compared in the ANSI code page, as the script's own text is.
    static void ExpectLog(const Words& w) {
        const auto bytes = ReadWholeFile(w[1]);
        const std::string utf8(bytes.begin(), bytes.end());
        std::string text;
        if (!Convert(utf8, CP_UTF8, CP_ACP, text)) Fail(w[1] + " is not UTF-8");
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) Fail(w[1] + ": its last line has no CR LF at its end");
            lines.push_back(text.substr(at, end - at));
            if (lines.back().find_first_of("\r\n") != std::string::npos)
                Fail(w[1] + ": a line holds a CR or LF of its own: " + lines.back());
            at = end + 2;
        }
        std::size_t next = 0;
        for (std::size_t i = 2; i < w.size(); ++i) {
            while (next < lines.size() && !TextMatches(lines[next], w[i])) ++next;
            if (next == lines.size()) {
                std::string all;
                for (const auto& line : lines) all += "\n    " + line;
                Fail(w[1] + ": no line \"" + w[i] + "\" (after the lines matched before it); the log:" + all);
            }
            ++next;
        }
    }

    static void ExpectNoFile(const std::string& path) {
        const std::size_t last = path.find_last_of('\\');
        // Only the last part of the path is searched for wildcards, from its backslash on:
        // "C:\app\*.tmp" goes to Matching. A plain path is looked up directly, and then a folder
        // of that name fails too.
        if (path.find_first_of("*?", last == std::string::npos ? 0 : last) != std::string::npos) {
            const auto found = Matching(path);
            if (!found.empty()) Fail("there is " + found.front() + " (" + path + ")");
        } else if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            Fail("there is " + path);
        }
    }

    // PendingFileRenameOperations: pairs of names, the file and what it becomes (empty:
    // removed), each with the prefix \??\.
    static constexpr const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
    static constexpr const char* kPendingRenames = "PendingFileRenameOperations";

    static void ClearRemovalsAtRestart() {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            Fail("cannot open the session manager's key");
        const LONG result = ::RegDeleteValueA(key, kPendingRenames);
        ::RegCloseKey(key);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) Fail("cannot clear " + std::string(kPendingRenames));
    }

    // The files the system is to remove when it next starts.
    static std::vector<std::string> RemovalsAtRestart() {
        std::vector<char> value(65536);
        DWORD size = static_cast<DWORD>(value.size());
        std::vector<std::string> names;
        if (::RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ, nullptr,
                           value.data(), &size) == ERROR_SUCCESS) {
            // Empty strings count (an empty target): the pairs are read by position.
            for (std::size_t at = 0; at + 1 < size;) {
                const std::string name(value.data() + at);
                names.push_back(name);
                at += name.size() + 1;
            }
        }
        std::vector<std::string> removed;
        for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
            std::string file = names[i].rfind("\\??\\", 0) == 0 ? names[i].substr(4) : names[i];
            if (names[i + 1].empty()) removed.push_back(file);
        }
        return removed;
    }

    static void ExpectNoRemovalAtRestart() {
        const auto removed = RemovalsAtRestart();
        if (!removed.empty()) Fail("to be removed at the next start: " + removed.front());
    }

    static void ExpectRemovalAtRestart(const Words& w) {
        const auto removed = RemovalsAtRestart();
        std::string listed;
        for (const auto& file : removed) listed += "\n    " + file;
        if (removed.size() != 1 || !TextMatches(UpperCase(removed.front()), UpperCase(w[1])))
            Fail("to be removed at the next start:" + (listed.empty() ? std::string(" nothing") : listed) +
                 "\n  expected one file matching " + w[1]);
        const std::string& file = removed.front();
        if (::GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) Fail("no file " + file);
        if (w.size() > 2 && ReadWholeFile(file) != ReadWholeFile(w[2])) Fail(file + " does not hold the bytes of " + w[2]);
    }

    static void ExpectFiles(const Words& w) {
        std::vector<std::string> found;
        ListFiles(w[1], "", found);
        std::vector<std::string> actual, expected;
        // Both lists are put into capitals and sorted, because binary_search needs sorted input
        // and Windows file names do not depend on case. The original spellings are kept for the
        // messages.
        for (const auto& name : found) actual.push_back(UpperCase(name));
        for (std::size_t i = 2; i < w.size(); ++i) expected.push_back(UpperCase(w[i]));
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        std::string extra, missing;
        // Checked in both directions, and all differences are gathered, so one failure shows the
        // full picture.
        for (const auto& name : found)
            if (!std::binary_search(expected.begin(), expected.end(), UpperCase(name))) extra += " " + name;
        for (std::size_t i = 2; i < w.size(); ++i)
            if (!std::binary_search(actual.begin(), actual.end(), UpperCase(w[i]))) missing += " " + w[i];
        if (!extra.empty() || !missing.empty())
            Fail(w[1] + (extra.empty() ? "" : " holds files not expected:" + extra) +
                 (missing.empty() ? "" : (extra.empty() ? "" : ";") + std::string(" lacks:") + missing));
    }

    void ExpectModules(const Words& w) const {
        const std::map<std::string, std::string> loaded = Modules();
        for (std::size_t i = 2; i < w.size(); ++i) {
            const auto it = loaded.find(UpperCase(w[i]));
            // The full list of loaded libraries is put into the message, which usually shows at
            // once what was loaded instead.
            if (it == loaded.end()) {
                std::string all;
                for (const auto& [name, path] : loaded) all += "\n    " + path;
                Fail("the program has no " + w[i] + " loaded; it has:" + all);
            }
            // The folder is compared without case and without a backslash at its end, so the
            // script has to give it that way.
            if (UpperCase(ParentOf(it->second)) != UpperCase(w[1]))
                Fail("the program has " + w[i] + " from " + it->second + ", expected it from " + w[1]);
        }
    }

    // Share mode 0 refuses other attempts to open the file while the handle lives. That includes a
    // second hold-file on the same path, which therefore fails.
    void HoldFile(const std::string& path) {
        OwnedHandle h(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (h.get() == INVALID_HANDLE_VALUE) Fail("cannot open " + path);
        // The map owns the handle: it is closed by release-file, or with the Driver at the end of
        // the script.
        held_[UpperCase(path)] = std::move(h);
    }

    // Finds the file by the same upper-case spelling of the path, so case may differ but the path
    // has to be written the same way otherwise.
    void ReleaseFile(const std::string& path) {
        const auto it = held_.find(UpperCase(path));
        if (it == held_.end()) Fail(path + " is not held");
        held_.erase(it);
    }

    static void ExpectFolder(const std::string& path) {
        const DWORD a = ::GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) Fail("no folder " + path);
    }

    static void ExpectInstalled(const Words& w) {
        const auto entries = ReadArchive(w[1]);
        // Without N all entries count. N serves a setup that was stopped part of the way, when
        // just the first files are expected.
        const std::size_t count = w.size() > 3 ? std::stoul(w[3]) : entries.size();
        if (count > entries.size()) Fail(w[1] + " has only " + std::to_string(entries.size()) + " entries");
        for (std::size_t i = 0; i < count; ++i) CheckInstalled(entries[i], w[2]);
    }

    // Names are compared without case, and if several entries have the name, each of them has to
    // agree with the file.
    static void ExpectEntry(const Words& w) {
        bool found = false;
        for (const auto& e : ReadArchive(w[1]))
            if (::lstrcmpiA(e.name.c_str(), w[3].c_str()) == 0) {
                CheckInstalled(e, w[2]);
                found = true;
            }
        if (!found) Fail("no entry " + w[3] + " in " + w[1]);
    }

    void ExpectGauge(const Words& w) const {
        const auto entries = ReadArchive(w[1]);
        const std::size_t done = std::stoul(w[2]);
        // Wide enough that the multiplication by 100 below does not overflow for large archives.
        long long total = 0, read = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // A negative size counts as 0, so that it cannot pull the sums down.
            total += std::max(entries[i].packedSize, 0);
            if (i < done) read += std::max(entries[i].packedSize, 0);
        }
        // The share of packed bytes, rounded down. Packed sizes of 300, 500 and 200 with N = 2
        // give 800 * 100 / 1000 = 80. An archive without packed bytes gives 0 and avoids a
        // division by zero.
        long long percent = total > 0 ? read * 100 / total : 0;
        // 100% is expected only once all entries are done. If the remaining ones are empty, the
        // share would already be 100, and 99 is taken.
        if (done < entries.size()) percent = std::min(percent, 99LL);
        // The gauge has to show exactly this number at one of the looks, within the usual time
        // limit.
        WaitControl("TGauge", std::to_string(percent) + "%");
    }

    static void ExpectShortcut(const Words& w) {
        const Shortcut shortcut = LoadShortcut(w[1]);
        for (std::size_t i = 2; i < w.size(); ++i) {
            // Split at the first '=', so the value may hold further ones, as program arguments
            // often do.
            const auto eq = w[i].find('=');
            if (eq == std::string::npos) Fail("expect-shortcut takes KEY=VALUE, not " + w[i]);
            const std::string key = w[i].substr(0, eq);
            const auto it = shortcut.properties.find(key);
            if (it == shortcut.properties.end()) Fail("no shortcut property " + key);
            if (it->second != w[i].substr(eq + 1))
                Fail("shortcut " + key + " \"" + it->second + "\", expected \"" + w[i].substr(eq + 1) + "\"");
        }
    }

    static void ExpectVersion(const Words& w) {
        const std::map<std::string, std::string> found = ReadVersionInfo(w[1]);
        for (std::size_t i = 2; i < w.size(); ++i) {
            // Split as in ExpectShortcut. The names have to be written in the case that
            // ReadVersionInfo uses.
            const auto eq = w[i].find('=');
            if (eq == std::string::npos) Fail("expect-version takes KEY=VALUE, not " + w[i]);
            const auto it = found.find(w[i].substr(0, eq));
            if (it == found.end()) Fail(w[1] + ": no version value " + w[i].substr(0, eq));
            if (it->second != w[i].substr(eq + 1))
                Fail(w[1] + ": version " + it->first + " \"" + it->second + "\", expected \"" + w[i].substr(eq + 1) + "\"");
        }
    }

    static void ExpectManifest(const Words& w) {
        const std::string manifest = ReadManifest(w[1]);
        // With a star on either side the pattern may match at any place in the manifest, and it
        // may hold stars of its own.
        for (std::size_t i = 2; i < w.size(); ++i)
            if (!TextMatches(manifest, "*" + w[i] + "*")) Fail(w[1] + ": the manifest lacks " + w[i] + ":\n" + manifest);
    }

    void StartShortcut(const std::string& path) {
        const Shortcut shortcut = LoadShortcut(path);
        // LoadShortcut sets these three properties each time, so at() finds them. A shortcut
        // without a working folder passes an empty one, and Start then uses the target's own
        // folder.
        Start(shortcut.properties.at("target"), shortcut.properties.at("workdir"),
              shortcut.properties.at("arguments"));
    }

    void WaitOtherWindow(const Words& w) const {
        if (!WaitFor([&] { return OtherWindow(w[1], w[2]) != nullptr; }))
            Fail("no window " + w[1] + " \"" + w[2] + "\" of another program");
    }

    // As with ExpectNoDialog, a pause and then one look, because a window's absence cannot be
    // waited for.
    void ExpectNoOtherWindow(const Words& w) const {
        ::Sleep(1000);
        if (OtherWindow(w[1], w[2]) != nullptr) Fail("a window " + w[1] + " of another program is open");
    }

    void CloseOtherWindow(const Words& w) const {
        // Looks once without waiting, so the script should have used wait-other-window before.
        HWND h = OtherWindow(w[1], w[2]);
        if (h == nullptr) Fail("no window " + w[1] + " \"" + w[2] + "\" of another program");
        ::PostMessageA(h, WM_CLOSE, 0, 0);
        // Here the window has to be destroyed; being hidden is not enough.
        if (!WaitFor([&] { return !::IsWindow(h); })) Fail("the window " + w[1] + " stayed open");
    }

    // ---- a walk through any setup ----
    // What is shown in the program's windows, for telling whether it still works.
    std::string VisibleTexts() const {
        // The control characters 1F and 1E separate class, text and window, so that moving text
        // from one control to the next still changes the string.
        std::string s;
        for (HWND h : AllControls())
            if (::IsWindowVisible(h)) s += ClassOf(h) + '\x1f' + TextOf(h) + '\x1e';
        return s;
    }

    // The open dialog's content once it has filled in its controls.
    DialogContent SettledDialog(HWND dialog) const {
        DialogContent d;
        // Waits for at least one button and some text, but goes on after 5 seconds, since a dialog
        // may have no text at all. The pause and the second reading catch controls that came after
        // the first ones.
        WaitFor([&] {
            d = ReadDialog(dialog);
            return !d.buttons.empty() && !d.text.empty();
        }, 5000);
        ::Sleep(200);
        return ReadDialog(dialog);
    }

    // Every panel continued and every question answered Yes (a message without Yes: OK),
    // until the program ends, whatever the setup's texts. Each step is a screenshot
    // OUT\NN-KIND.bmp (welcome, destination, progress, question, message, stopped), listed
    // with what it shows in OUT\walk.txt. The destination panel's folder is where the
    // setup installs: it becomes ${INSTALLED} and is written to OUT\destination.txt, and is
    // removed before the installation, so that afterwards it holds this installation's
    // files only. A setup that stops without ending (an error box, and then nothing changes
    // for kTimeoutMs) is closed as a user closes it (the close box, Yes) and the walk fails.
    //
    // With "timed" it takes no screenshots and looks for the next dialog every 10 ms, and at
    // the end it reports the setup's own time: from the process's start to its exit (the
    // times the system records for the process) less the time the setup spent waiting for
    // the driver, that is from the moment the driver saw a panel or a dialog that waits for
    // an answer until it gave the answer (the folder's removal lies within such a wait).
    // The moments until the driver notices a panel or a dialog count as the setup's.
    void Walk(const std::string& out, bool timed) {
        // The folder OUT has to exist already: a stream does not create it.
        std::ofstream log(out + "\\walk.txt");
        int step = 0;
        // Applies to the driver as a whole, so waits in later script lines also look every 10 ms.
        if (timed) pollMs_ = 10;
        // Begin and End are placed around the moments when the setup can do nothing but wait for
        // the driver.
        HeldTime held;
        // The one place that records a step: a numbered picture and a line in the log, or in a
        // timed walk just the line, as the pictures and their pauses would take time.
        const auto shot = [&](const char* kind, const std::string& what) {
            if (timed) {
                log << kind << "  " << what << '\n';
                return;
            }
            char file[64];
            // The number goes up with each picture, so the files sort in the order of the walk:
            // 01-welcome.bmp, 02-destination.bmp.
            std::snprintf(file, sizeof file, "%02d-%s.bmp", ++step, kind);
            ::Sleep(500);  // let the last repaint reach the screen
            Screenshot(out + "\\" + file);
            log << file << "  " << what << '\n';
            std::printf("  %s  %s\n", file, what.c_str());
            std::fflush(stdout);
        };
        const HWND main = TopLevelOfClass("TfrmMain");
        const HWND welcomeContinue = WaitControl("Button", "Continue");
        held.Begin();
        shot("welcome", "the welcome panel of \"" + TextOf(main) + "\"");
        held.End();
        Click(welcomeContinue);

        HWND edit = nullptr;
        // The edit field may exist before it is filled, so the wait goes on until it holds a text;
        // that text is about to be used as the folder to remove.
        if (!WaitFor([&] { return (edit = FindControl("Edit", nullptr)) != nullptr && !TextOf(edit).empty(); }))
            Fail("no destination panel" + Visible());
        held.Begin();
        const std::string destination = TextOf(edit);
        shot("destination", "the destination panel: " + destination);
        // Run replaces variables line by line, so the lines after this walk can use the value.
        vars_["INSTALLED"] = destination;
        std::ofstream(out + "\\destination.txt") << destination;
        // "C:\" has three characters. The test has to stand before RemoveTree, which would
        // otherwise set about emptying the whole drive.
        if (destination.size() <= 3)
            Fail("the destination " + destination + " is a drive: the walk installs into a folder");
        RemoveTree(destination);
        // Looked up anew, since this is the button of the panel showing now and not necessarily
        // the one found on the welcome panel.
        const HWND destinationContinue = WaitControl("Button", "Continue");
        held.End();
        Click(destinationContinue);

        std::string last;  // the last dialog's text
        // The stall check compares the window texts with this copy, and the clock below restarts
        // whenever they differ.
        std::string seen = VisibleTexts();
        DWORD since = ::GetTickCount();
        DWORD lastLook = since;
        bool progressShown = false;
        int dialogs = 0;
        // Each round handles an open dialog first, then the progress window, then the stall check.
        // The loop ends when the process does, or with a Failure.
        while (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            if (HWND dialog = Dialog()) {
                held.Begin();
                // Counted before the dialog is answered, so the 41st one fails the walk instead of
                // letting it go on for ever.
                if (++dialogs > kMostWalkDialogs)
                    Fail("the setup showed more than " + std::to_string(kMostWalkDialogs) + " dialogs");
                const DialogContent d = SettledDialog(dialog);
                std::string buttons;
                for (const auto& b : d.buttons) buttons += (buttons.empty() ? "" : ",") + b;
                const auto has = [&](const char* b) {
                    return std::find(d.buttons.begin(), d.buttons.end(), b) != d.buttons.end();
                };
                // The later lines take precedence: Yes before OK, and OK before the first button.
                // "OK,Cancel" is answered OK, "Yes,No,Cancel" is answered Yes, and "Retry,Abort"
                // with Retry.
                std::string answer = d.buttons.empty() ? std::string() : d.buttons.front();
                if (has("OK")) answer = "OK";
                if (has("Yes")) answer = "Yes";
                if (answer.empty()) Fail("a dialog without buttons: " + d.text);
                shot(answer == "Yes" ? "question" : "message",
                     d.caption + ": \"" + d.text + "\" [" + buttons + "] answered " + answer);
                // Set so that Answer presses the button of the dialog just read, and not of one
                // that has opened above it meanwhile.
                dialog_ = dialog;
                // Stopped before the click, because from then on the setup works again and the
                // time is its own.
                held.End();
                Answer(answer);
                last = d.text;
                // Closing the dialog changed the screen, so the stall clock starts afresh from the
                // new state.
                seen = VisibleTexts();
                since = ::GetTickCount();
                continue;
            }
            // Recorded once, at the first sight of the window; a setup that is done too quickly
            // may not show it to the driver at all.
            if (!progressShown && FindControl("TfrmCopy", nullptr) != nullptr) {
                progressShown = true;
                shot("progress", "the progress dialog");
            }
            // (Timed, the driver reads the windows' texts once a second: each read is a
            // message that the setup's thread answers.)
            if (timed && ::GetTickCount() - lastLook < 1000) {
                ::Sleep(pollMs_);
                continue;
            }
            lastLook = ::GetTickCount();
            const std::string now = VisibleTexts();
            if (now != seen) {
                seen = now;
                // Something on the screen moved, a gauge for example, so the setup is still
                // working.
                since = ::GetTickCount();
            } else if (::GetTickCount() - since > kTimeoutMs) {
                const std::string why = "the setup stopped without ending" +
                                        (last.empty() ? std::string() : ", after \"" + last + "\"");
                shot("stopped", why);
                // The main window is asked to close only while it is visible. The handle is the
                // one found at the start of the walk.
                if (::IsWindowVisible(main)) ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
                // The setup may ask whether to quit. If no question comes within 5 seconds, the
                // walk just waits for the end of the process.
                if (WaitFor([&] { return Dialog() != nullptr; }, 5000)) {
                    dialog_ = Dialog();
                    SettledDialog(dialog_);
                    Answer("Yes");
                }
                ::WaitForSingleObject(process_.hProcess, kTimeoutMs);
                // The walk fails even if the setup closed properly, since it did not finish its
                // work. A process still running is ended by the destructor.
                Fail(why);
            }
            ::Sleep(timed ? pollMs_ : 100);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        // Reaching the end is not enough: a setup that reports an error through its exit code
        // fails the walk too.
        if (code != 0) Fail("the setup ended with exit code " + std::to_string(code));
        std::printf("walk: the setup ended after %d dialogs; it installed into %s\n", dialogs, destination.c_str());
        FILETIME created{}, exited{}, kernel{}, user{};
        if (timed && ::GetProcessTimes(process_.hProcess, &created, &exited, &kernel, &user)) {
            // FILETIME counts units of 100 ns, ten million to the second. With 12.5 s from start
            // to exit and 4.0 s of waiting, the setup's own time is 8.5 s. HeldTime reads the same
            // system clock, so the two can be subtracted.
            const double ran = static_cast<double>(HeldTime::Ticks(exited) - HeldTime::Ticks(created)) / 1e7;
            const double waited = static_cast<double>(held.total) / 1e7;
            std::printf("walk: timed: the setup ran %.3f s from its start to its exit, %.3f s of them waiting for "
                        "the driver's answers: its own time %.3f s\n",
                        ran, waited, ran - waited);
        }
    }

    // reg query lists the key with exactly these values (NAME|TYPE|DATA each, in any order).
    static void ExpectRegistry(const Words& w) {
        std::vector<std::string> expected(w.begin() + 2, w.end());
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> got = RegValues(w[1]);
        if (got == expected) return;
        std::string message = "reg query " + w[1] + " lists other values:";
        for (const std::string& value : got)
            if (!std::binary_search(expected.begin(), expected.end(), value)) message += "\n  listed, not expected: " + value;
        for (const std::string& value : expected)
            if (!std::binary_search(got.begin(), got.end(), value)) message += "\n  expected, not listed: " + value;
        Fail(message);
    }

    static void ExpectNoRegistry(const std::string& key) {
        const auto [code, output] = RegQuery(key);
        if (code == 0) Fail("reg query " + key + " finds the key:\n" + output);
    }

    // ${NAME} is the archive's expanded bytes in KB (1024 bytes), rounded up, as reg query
    // shows a REG_DWORD: 0x and hexadecimal digits.
    void SetArchiveSize(const Words& w) {
        std::uint64_t bytes = 0;
        for (const ArchiveEntry& e : ReadArchive(w[2])) bytes += static_cast<std::uint32_t>(std::max(e.expandedSize, 0));
        char text[24];
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>((bytes + 1023) / 1024));
        vars_[w[1]] = text;
    }

    // A resource of a program file, written to OUT (ARCHIVE DATA: the archive a setup carries).
    static void SaveResource(const Words& w) {
        struct FreeModule {
            void operator()(HMODULE m) const { ::FreeLibrary(m); }
        };
        const std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule> module(
            ::LoadLibraryExA(w[1].c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!module) Fail("cannot read the resources of " + w[1]);
        // RCDATA stands for the type's number (a script's # begins a comment).
        HRSRC found = ::FindResourceA(module.get(), w[3].c_str(), w[2] == "RCDATA" ? RT_RCDATA : w[2].c_str());
        HGLOBAL loaded = found != nullptr ? ::LoadResource(module.get(), found) : nullptr;
        const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (bytes == nullptr) {
            if (w.size() > 5 && w[5] == "if-there") return;
            Fail(w[1] + " has no resource " + w[2] + " " + w[3]);
        }
        std::ofstream file(w[4], std::ios::binary);
        const auto size = static_cast<std::streamsize>(::SizeofResource(module.get(), found));
        file.write(static_cast<const char*>(bytes), size);
        if (!file) Fail("cannot write " + w[4]);
    }

    // The time a program waited for the driver's answers (in 100 ns, the system's time).
    struct HeldTime {
        ULONGLONG total = 0;
        ULONGLONG since = 0;
        static ULONGLONG Ticks(const FILETIME& t) {
            // Joins the two halves into one number that can be subtracted: high 1 and low 5 give
            // 4294967301.
            return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
        }
        static ULONGLONG Now() {
            FILETIME t{};
            ::GetSystemTimeAsFileTime(&t);
            return Ticks(t);
        }
        void Begin() { since = Now(); }
        void End() { total += Now() - since; }
    };

    PROCESS_INFORMATION process_{};
    bool handsOver_ = false;  // the windows of the programs it starts count as its own
    mutable std::map<DWORD, OwnedHandle> handedOver_;  // those programs, by process id
    DWORD pollMs_ = 50;  // how often a wait looks again
    // Not owned, just remembered: set by ExpectDialog and Walk, cleared when the dialog has
    // closed, and checked by OpenDialog before use.
    HWND dialog_ = nullptr;
    std::map<std::string, std::string> vars_;  // ${NAME} of the script: the command line's, and what walk sets
    std::map<std::string, OwnedHandle> held_;  // files that hold-file keeps open, by upper-case path
};

const Driver::Command Driver::kCommands[] = {
    // The program and its windows.
    {"start", 1, [](Driver& d, const Words& w) { d.Start(w[1], w.size() > 2 ? w[2] : std::string()); },
     "PATH [FOLDER]", "start the program in FOLDER (default: its own folder)"},
    {"start-with", 2, [](Driver& d, const Words& w) { d.Start(w[1], std::string(), w[2]); },
     "PATH ARGUMENTS", "start the program in its own folder with ARGUMENTS, the command line after its quoted path"},
    {"start-handing-over", 1,
     [](Driver& d, const Words& w) {
         std::string arguments;
         for (std::size_t i = 2; i < w.size(); ++i) arguments += (i > 2 ? " " : "") + w[i];
         d.Start(w[1], std::string(), arguments, false, true);
     },
     "PATH [ARGUMENT...]",
     "start a program in its own folder, with these arguments (joined by blanks), that hands its work to a "
     "program it starts (the uninstaller to its temporary copy): the windows of both are the program's; "
     "expect-exit gives the first's exit code, once both have ended"},
    {"wait-window", 1, [](Driver& d, const Words& w) { d.WaitWindow(w); },
     "CLASS [TITLE]", "a visible top-level window of the program"},
    {"click", 2, [](Driver& d, const Words& w) { d.Click(d.WaitControl(w[1], w[2])); },
     "CLASS TEXT", "press a button (or any control: a click message)"},
    {"focus", 1, [](Driver& d, const Words& w) { d.FocusCommand(w); },
     "CLASS [TEXT]", "give a control the keyboard focus"},
    {"key", 1, [](Driver& d, const Words& w) { d.Key(w[1]); },
     "RETURN|ESCAPE|TAB|SPACE", "press a key in the focused control"},
    {"close", 1, [](Driver& d, const Words& w) { d.Close(w[1]); },
     "CLASS", "the close box of a top-level window"},
    // Real input, through the system's input queue.
    {"mouse-click", 2, [](Driver& d, const Words& w) { MouseClickAt(CentreOf(d.WaitControl(w[1], w[2]))); },
     "CLASS TEXT", "move the mouse to the control's centre and click there, as a person does"},
    {"mouse-close", 1, [](Driver& d, const Words& w) { MouseClickAt(CloseBoxOf(d.TopLevelOfClass(w[1]))); },
     "CLASS", "click the close box of a top-level window with the mouse"},
    {"mouse-close-dialog", 0, [](Driver& d, const Words&) { d.MouseCloseDialog(); },
     "", "click the close box of the open dialog with the mouse; it must close"},
    {"mouse-answer", 1, [](Driver& d, const Words& w) { d.MouseAnswer(w[1]); },
     "BUTTON", "click a button of the open dialog with the mouse; it must close"},
    {"press", 1, [](Driver&, const Words& w) { PressKeys(w); },
     "KEY...", "press keys on the keyboard (RETURN, ESCAPE, TAB, SPACE, UP, DOWN, F4, a letter; ALT+F4 together)"},
    {"expect-dialog-on-top", 0, [](Driver& d, const Words&) { d.ExpectDialogOnTop(); },
     "", "the open dialog is on top (a click on each of its buttons lands there) and no other window of the "
         "program takes input"},
    {"expect-on-top", 1, [](Driver& d, const Words& w) { d.ExpectWindowOnTop(w[1]); },
     "CLASS", "the top-level window takes input and nothing covers its centre"},
    {"expect-in-front", 2, [](Driver& d, const Words& w) { d.ExpectInFront(w); },
     "CLASS BELOW [while-shown]",
     "the top-level window lies above BELOW in the z-order, no shown window covers any of it and the screen "
     "shows it; while-shown: so it stays until it has gone"},
    {"mouse-click-at", 2, [](Driver&, const Words& w) { MouseClickAt(POINT{std::stoi(w[1]), std::stoi(w[2])}); },
     "X Y", "click with the mouse at that point of the screen"},
    {"type", 1, [](Driver& d, const Words& w) { d.Type(w[1]); },
     "TEXT", "type characters into the focused control"},
    {"type-keys", 1, [](Driver&, const Words& w) { TypeKeys(w[1]); },
     "TEXT", "type the characters on the keyboard, through the input queue"},
    {"expect-dialog-within-screen", 0, [](Driver& d, const Words&) { d.ExpectDialogWithinScreen(); },
     "", "the open dialog's window lies within the screen"},
    {"set-text", 2, [](Driver& d, const Words& w) { d.SetText(w); },
     "CLASS TEXT", "replace the text of the first visible control of that class"},
    {"expect-text", 2, [](Driver& d, const Words& w) { d.WaitControl(w[1], w[2]); },
     "CLASS TEXT", "a visible control of that class shows TEXT ('*' matches any run)"},
    {"expect-visible", 2, [](Driver& d, const Words& w) { d.WaitControl(w[1], w[2]); },
     "CLASS TEXT", "the same as expect-text"},
    {"expect-no-text", 2, [](Driver& d, const Words& w) { d.ExpectNoText(w); },
     "CLASS TEXT", "no visible control of that class shows TEXT"},
    {"expect-hidden", 2, [](Driver& d, const Words& w) { d.ExpectNoText(w); },
     "CLASS TEXT", "the same as expect-no-text"},
    {"open-item", 2, [](Driver& d, const Words& w) { d.OpenItem(w[1], w[2]); },
     "CLASS ITEM", "double-click the next list line with ITEM's first letter"},
    {"pick-item", 2, [](Driver& d, const Words& w) { d.PickItem(w[1], w[2]); },
     "CLASS ITEM", "pick the next drop-down line with ITEM's first letter"},
    {"expect-dialog", 3, [](Driver& d, const Words& w) { d.ExpectDialog(w[1], w[2], w[3]); },
     "CAPTION BUTTONS TEXT",
     "a message dialog (#32770): its caption, its buttons (comma-separated, in order) and its text ('*' any run)"},
    {"answer", 1, [](Driver& d, const Words& w) { d.Answer(w[1]); },
     "BUTTON", "press a button of the open dialog; it must close"},
    {"move-dialog", 2, [](Driver& d, const Words& w) { d.MoveDialog(w); },
     "X Y", "move the open dialog, as a user drags it aside"},
    {"expect-no-dialog", 0, [](Driver& d, const Words&) { d.ExpectNoDialog(); },
     "", "no message dialog is open (checked after a pause)"},
    {"screenshot", 1, [](Driver& d, const Words& w) {
         ::Sleep(500);  // let the last repaint reach the screen
         d.Screenshot(w[1]);
     },
     "FILE.bmp", "the whole screen as a 24-bit BMP"},
    {"report", 1, [](Driver& d, const Words& w) { d.Report(w[1]); },
     "FILE", "geometry of the screen and the program's windows"},
    {"expect-exit", 1, [](Driver& d, const Words& w) { d.ExpectExit(static_cast<DWORD>(std::stoul(w[1]))); },
     "CODE", "the program ends with that exit code"},
    {"run-windowless", 3, [](Driver& d, const Words& w) { d.RunWindowless(w); },
     "CODE PATH ARGUMENTS [SHOT.bmp]",
     "start the program with ARGUMENTS (the command line after its quoted path) and wait until it ends with "
     "CODE; fails as soon as a window of it exists (top level, shown or hidden; looked for every millisecond); "
     "with SHOT.bmp the whole screen is saved a tenth of a second after the start, while it still runs"},
    {"run-windowless-handing-over", 3, [](Driver& d, const Words& w) { d.RunWindowless(w, true); },
     "CODE PATH ARGUMENTS [SHOT.bmp]",
     "run-windowless for a program that hands its work to one it starts (the uninstaller to its temporary copy): "
     "no window of either, the exit code the first's, and both ended before the next command"},
    {"expect-running", 0, [](Driver& d, const Words&) { d.ExpectRunning(); },
     "", "the program has not ended"},
    {"sleep", 1, [](Driver&, const Words& w) { ::Sleep(static_cast<DWORD>(std::stoul(w[1]))); },
     "MS", "wait that many milliseconds"},
    // Files, shortcuts and other programs.
    {"remove-folder", 1, [](Driver&, const Words& w) {
         if (!::RemoveDirectoryA(w[1].c_str())) Fail("cannot remove " + w[1]);
     },
     "PATH", "remove an empty folder (a drive that goes away)"},
    {"remove-tree", 1, [](Driver&, const Words& w) { RemoveTree(w[1]); },
     "PATH", "remove a file or a folder with all it holds (if there)"},
    {"write-file", 2, [](Driver&, const Words& w) { WriteTextFile(w[1], w[2]); },
     "PATH TEXT", "a file holding TEXT (its folders are made)"},
    {"copy-file", 2, [](Driver&, const Words& w) {
         MakeFolders(ParentOf(w[2]));
         if (!::CopyFileA(w[1].c_str(), w[2].c_str(), FALSE)) Fail("cannot copy " + w[1] + " to " + w[2]);
     },
     "FROM TO", "copy a file (its folders are made; an existing TO is replaced)"},
    {"expect-file", 1, [](Driver&, const Words& w) { ExpectFile(w); },
     "PATH [TEXT]", "a file exists (holding exactly TEXT)"},
    {"expect-same-file", 2, [](Driver&, const Words& w) { ExpectSameFile(w[1], w[2]); },
     "A B", "the two files hold the same bytes"},
    {"expect-same-tree", 2, [](Driver&, const Words& w) { ExpectSameTree(w[1], w[2], {w.begin() + 3, w.end()}); },
     "EXPECTED ACTUAL [NAME...]",
     "the two folders and their sub-folders hold the same files, of the same names, byte for byte; with NAMEs, "
     "ACTUAL holds these files besides (names relative to it), which are not compared"},
    {"expect-log", 1, [](Driver&, const Words& w) { ExpectLog(w); },
     "FILE PATTERN...",
     "the file is valid UTF-8, each line ended by CR LF, and has a line matching each PATTERN ('*' any run), in "
     "that order (compared in the ANSI code page)"},
    {"expect-no-file", 1, [](Driver&, const Words& w) { ExpectNoFile(w[1]); },
     "PATH", "no file or folder of that name; with * or ? in its last part, none whose name matches"},
    {"wait-no-file", 1, [](Driver& d, const Words& w) {
         if (!d.WaitFor([&] { return ::GetFileAttributesA(w[1].c_str()) == INVALID_FILE_ATTRIBUTES; }))
             Fail("still there: " + w[1]);
     },
     "PATH", "the file or folder goes (the time limit of every wait)"},
    {"clear-removals-at-restart", 0, [](Driver&, const Words&) { ClearRemovalsAtRestart(); },
     "", "forget the files that the system is to remove when it next starts (PendingFileRenameOperations)"},
    {"expect-removal-at-restart", 1, [](Driver&, const Words& w) { ExpectRemovalAtRestart(w); },
     "PATTERN [SAME-AS]",
     "the system is to remove one file whose path matches PATTERN when it next starts, and no other; it is "
     "there now (with SAME-AS: holding that file's bytes)"},
    {"expect-no-removal-at-restart", 0, [](Driver&, const Words&) { ExpectNoRemovalAtRestart(); },
     "", "the system is to remove no file when it next starts"},
    {"expect-files", 1, [](Driver&, const Words& w) { ExpectFiles(w); },
     "FOLDER NAME...",
     "the folder and its sub-folders hold exactly these files (names relative to FOLDER; sub-folders "
     "themselves are not listed), nothing else: no stray or temporary file"},
    {"expect-modules", 2, [](Driver& d, const Words& w) { d.ExpectModules(w); },
     "FOLDER NAME...", "the program has these libraries loaded, each from FOLDER"},
    {"load-in-program", 1, [](Driver& d, const Words& w) {
         for (std::size_t i = 1; i < w.size(); ++i) d.LoadInProgram(w[i]);
     },
     "NAME...",
     "the program loads these libraries by bare name, in a thread that the driver starts in it, as the "
     "system's code working for it does (its search order applies)"},
    {"hold-file", 1, [](Driver& d, const Words& w) { d.HoldFile(w[1]); },
     "PATH", "open an existing file and keep it open, shared with no one, as another program that uses it does"},
    {"release-file", 1, [](Driver& d, const Words& w) { d.ReleaseFile(w[1]); },
     "PATH", "close a file that hold-file opened"},
    {"expect-folder", 1, [](Driver&, const Words& w) { ExpectFolder(w[1]); },
     "PATH", "a folder of that name exists"},
    {"expect-installed", 2, [](Driver&, const Words& w) { ExpectInstalled(w); },
     "ARCHIVE FOLDER [N]",
     "the first N entries (default: all) of the archive are in FOLDER with their size, bytes (their sum), "
     "date and attributes"},
    {"expect-entry", 3, [](Driver&, const Words& w) { ExpectEntry(w); },
     "ARCHIVE FOLDER NAME", "the entry of that name is installed so"},
    {"expect-gauge", 2, [](Driver& d, const Words& w) { d.ExpectGauge(w); },
     "ARCHIVE N",
     "the progress bar (TGauge) shows the share of the archive's packed bytes that its first N entries hold"},
    {"expect-shortcut", 1, [](Driver&, const Words& w) { ExpectShortcut(w); },
     "LNK KEY=VALUE...",
     "the shortcut, loaded through the shell link object, has those properties: target, arguments, "
     "description, workdir, icon (FILE,INDEX), showcmd, hotkey"},
    {"walk", 1, [](Driver& d, const Words& w) { d.Walk(w[1], w.size() > 2 && w[2] == "timed"); },
     "OUT [timed]",
     "walk through the started setup, whatever its texts: each panel continued, each question answered Yes "
     "(a message: OK) until it ends, a screenshot of each step in OUT (listed in OUT\\walk.txt); sets "
     "${INSTALLED} to the destination panel's folder (removed first) and writes it to OUT\\destination.txt; "
     "fails when the setup stops without ending; timed: no screenshots, and the setup's own time reported "
     "(its start to its exit less its waits for the driver's answers)"},
    {"save-resource", 4, [](Driver&, const Words& w) { SaveResource(w); },
     "FILE TYPE NAME OUT [if-there]",
     "write a resource of a program's file to OUT (ARCHIVE DATA: the archive a setup carries; RCDATA UNINSTALLER: its "
     "uninstaller); if-there: a program without it is no failure, and nothing is written"},
    {"expect-version", 1, [](Driver&, const Words& w) { ExpectVersion(w); },
     "EXE KEY=VALUE...",
     "the program's version resource, read through GetFileVersionInfo and VerQueryValue, has those values: "
     "the strings of its first translation (ProductName, ProductVersion, CompanyName, FileDescription, "
     "FileVersion), translation (040904e4) and the numbers fileversion and productversion (A.B.C.D)"},
    {"expect-manifest", 2, [](Driver&, const Words& w) { ExpectManifest(w); },
     "EXE PATTERN...", "the program's manifest (RT_MANIFEST 1) holds each text (* for any run of characters)"},
    {"expect-registry", 1, [](Driver&, const Words& w) { ExpectRegistry(w); },
     "KEY NAME|TYPE|DATA...",
     "`reg query KEY` (the system's reg.exe) lists the key with exactly these values, as it prints them "
     "(REG_SZ text, REG_DWORD 0x and hexadecimal digits)"},
    {"expect-no-registry", 1, [](Driver&, const Words& w) { ExpectNoRegistry(w[1]); },
     "KEY", "`reg query KEY` finds no such key"},
    {"set-archive-size", 2, [](Driver& d, const Words& w) { d.SetArchiveSize(w); },
     "NAME ARCHIVE",
     "set ${NAME} to the archive's expanded size in KB (1024 bytes, rounded up), as reg query shows a number (0x...)"},
    {"start-shortcut", 1, [](Driver& d, const Words& w) { d.StartShortcut(w[1]); },
     "LNK", "start the shortcut's target in its folder, as the shell does; later commands work on that program"},
    {"wait-other-window", 2, [](Driver& d, const Words& w) { d.WaitOtherWindow(w); },
     "CLASS TITLE", "a visible top-level window of another program"},
    {"close-other-window", 2, [](Driver& d, const Words& w) { d.CloseOtherWindow(w); },
     "CLASS TITLE", "close it and wait until it has gone"},
    {"expect-no-other-window", 2, [](Driver& d, const Words& w) { d.ExpectNoOtherWindow(w); },
     "CLASS TITLE", "no such window of another program (checked after a pause)"},
};

// Expects at least one word, which Run makes sure of. Names have to match exactly, case included.
void Driver::Execute(const Words& w) {
    for (const Command& command : kCommands) {
        if (w[0] != command.name) continue;
        // One more than the arguments, for the name itself. This test lets the table's functions
        // read their required words without checking; surplus words are let through.
        if (w.size() < command.arguments + 1)
            Fail(w[0] + " needs " + std::to_string(command.arguments) + " argument(s)");
        command.run(*this, w);
        return;
    }
    Fail("unknown command " + w[0]);
}

// Static, so that --help works without a script or a Driver object.
void Driver::PrintCommands() {
    std::printf("usage: uidriver SCRIPT [NAME=VALUE...]\nscript commands:\n");
    for (const Command& command : kCommands)
        std::printf("  %s %s\n      %s\n", command.name, command.usage, command.help);
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] != '"') {
                    word += line[i++];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';  // two double quotes within them stand for one
                    i += 2;
                } else {
                    break;
                }
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

void Driver::Run(const std::vector<std::string>& args) {
    std::ifstream script(args[0]);
    if (!script) Fail("cannot read " + args[0]);
    vars_["PROGRAMS"] = ProgramsFolder();
    vars_["LOCALAPPDATA"] = LocalAppDataFolder();
    vars_["TODAY"] = Today();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        if (eq != std::string::npos) vars_[args[i].substr(0, eq)] = args[i].substr(eq + 1);
    }
    std::string line;
    int number = 0;
    const DWORD started = ::GetTickCount();
    while (std::getline(script, line)) {
        ++number;
        for (const auto& [name, value] : vars_) {
            const std::string key = "${" + name + "}";
            for (std::size_t p; (p = line.find(key)) != std::string::npos;) line.replace(p, key.size(), value);
        }
        // The script is UTF-8; the program and the files are reached in the ANSI code page.
        std::string ansi;
        if (Convert(line, CP_UTF8, CP_ACP, ansi)) line = ansi;
        const auto words = SplitWords(line);
        if (words.empty()) continue;
        // Each step with the seconds since the script began (how long the program took).
        const double seconds = (::GetTickCount() - started) / 1000.0;
        std::printf("[%7.2f s] %s:%d: %s\n", seconds, args[0].c_str(), number, line.c_str());
        std::fflush(stdout);
        try {
            Execute(words);
        } catch (const Failure& f) {
            Fail("line " + std::to_string(number) + ": " + f.message);
        }
    }
}

}  // namespace

// Exit codes: 0 when all steps passed or help was shown, 1 when a step failed, 2 when no script
// was given.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: uidriver SCRIPT [NAME=VALUE...] | uidriver --help\n");
        return 2;
    }
    if (std::string(argv[1]) == "--help") {
        Driver::PrintCommands();
        return 0;
    }
    ::CoInitialize(nullptr);  // the shell link object reads shortcuts back
    try {
        // Created inside the try block, so an exception destroys it, and with it ends the program
        // under test, before the message is printed.
        Driver driver;
        driver.Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Failure& f) {
        std::fprintf(stderr, "uidriver: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        // Standard library errors, for instance a numeric argument that std::stoi cannot read.
        // They arrive without the script's line number, but the last printed step shows where they
        // came from.
        std::fprintf(stderr, "uidriver: %s\n", e.what());
        return 1;
    }
    std::printf("uidriver: all steps passed\n");
    return 0;
}
