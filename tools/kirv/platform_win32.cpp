// The tool's platform services on Windows (ANSI functions, like the file-system seam).
#include <windows.h>
#include <ntsecapi.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/ascii.h"
#include "runtime/dos_time.h"
#include "runtime/exception.h"
#include "runtime/win32/handle.h"
#include "tools/kirv/interrupt.h"
#include "tools/kirv/platform.h"

namespace kirv::platform {

// Answers the tool's questions about paths, the process and its streams through Win32 calls, and
// deletes half-written files when a console event ends the process. Names and paths pass through
// unchanged. Lookups that fail give a default PathInfo, false or an empty string instead of
// raising. For interrupts, a TRemovedOnInterrupt holds a slot in the table of interrupt.h from
// construction to destruction, and the console handler goes through that same table.
const char kSeparator = '\\';

namespace {

// FileTimeToLocalFileTime applies the daylight-saving offset in force now, not the one at the
// file's date, so the same file can read an hour apart in summer and winter.
std::uint32_t DosTimeOf(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st;
    // The same conversion, in reverse, as the one that dates extracted files.
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st))
        return runtime::PackDosDateTime({});
    runtime::DosDateTimeParts parts;
    parts.year = st.wYear;
    parts.month = st.wMonth;
    parts.day = st.wDay;
    parts.hour = st.wHour;
    parts.minute = st.wMinute;
    parts.second = st.wSecond;
    return runtime::PackDosDateTime(parts);
}

// Owns a search handle, which FindClose must end, not CloseHandle. A failed search is
// INVALID_HANDLE_VALUE, not null, and copying is barred because two owners would close it twice.
class FindHandle {
public:
    explicit FindHandle(HANDLE h) : h_(h) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (Valid()) ::FindClose(h_);
    }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

}  // namespace

PathInfo Inspect(const std::string& path) {
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Every failure, a refused access included, comes out as PathKind::Missing.
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return info;
    info.throughLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = PathKind::Folder;
        return info;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        info.kind = PathKind::Other;
        return info;
    }
    info.kind = PathKind::File;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    info.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    info.dosDateTime = DosTimeOf(data.ftLastWriteTime);
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.stamp = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                           data.ftLastWriteTime.dwLowDateTime);
    return info;
}

namespace {

// The path with every link and junction resolved, without the "\\?\" prefix; empty
// when it cannot be opened.
std::string FinalPath(const std::string& path) {
    // Access 0 asks only for the file's metadata and the sharing flags admit other users of it.
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    const runtime::win32::FileHandle file = runtime::win32::TakeFile(
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return {};
    char buffer[32768];
    const DWORD n = ::GetFinalPathNameByHandleA(file.Get(), buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs, so a result that large
    // holds no path.
    if (n == 0 || n >= sizeof buffer) return {};
    std::string final(buffer, n);
    if (final.rfind("\\\\?\\", 0) == 0) final.erase(0, 4);
    return final;
}

}  // namespace

bool LeadsInside(const std::string& path, const std::string& folder) {
    const std::string target = FinalPath(path);
    std::string base = FinalPath(folder);
    if (target.empty() || base.empty()) return false;
    // The closing backslash keeps C:\ab from passing as inside C:\a.
    if (base.back() != '\\') base += '\\';
    // The target must be longer than the base, so the folder is not inside itself.
    return target.size() > base.size() && runtime::SameTextAscii(target.substr(0, base.size()), base);
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
    std::string pattern = path;
    // An empty path becomes "*", the current folder. "C:" becomes "C:*", the drive's current
    // folder, where an added backslash would list its root.
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found;
    FindHandle find(::FindFirstFileA(pattern.c_str(), &found));
    // A folder without any entry, such as an empty drive's root, which has no "." either, is a
    // success with no names.
    if (!find.Valid()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find.Get(), &found));
    // FindNextFileA returns zero at the end and on an error alike, and only the error code tells
    // them apart. On false, `names` may already hold part of the list.
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which could be seen half done.
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    reason = runtime::EInOutError(::GetLastError()).Message();
    return false;
}

bool ArchiveName(const std::string& native, std::string& name) {
    name = native;
    return true;
}
std::string NativeName(const std::string& name) { return name; }

std::string NativePath(const std::string& path) { return path; }

std::uint32_t ProcessId() { return ::GetCurrentProcessId(); }

std::string ExecutablePath() {
    // A path cut to the buffer's size fills it whole: read again into a larger one.
    for (DWORD size = MAX_PATH; size < 65536; size *= 2) {
        std::string path(size, '\0');
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    if (::RtlGenRandom(&bits, sizeof bits)) return bits;
    // No random source: the clock's finest count and the process.
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // The shift puts the process id in the top 24 bits, clear of the counter's fast-changing low
    // ones.
    return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40);
}

std::FILE* OpenDeviceForWriting(const std::string& path, std::string& reason) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) reason = std::strerror(errno);
    return stream;
}

// In text mode each line feed written would gain a carriage return, which damages binary data.
void SetBinaryMode(std::FILE* stream) { ::_setmode(::_fileno(stream), _O_BINARY); }

// A console, not any character device: _isatty is true of NUL and COM ports too.
bool IsTerminal(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a redirected stream gives false.
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

void BoundHeapForWorkers() {}

void PrepareExtraction(const std::string&) {}

namespace {

// Removes the files being written (one still open cannot be removed), then lets the
// system's handler end the process.
BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    // The system calls this on a thread of its own, while the tool's other threads are still
    // running.
    interrupt::Stop();
    // The folder argument goes unused because both constructors register a whole path.
    interrupt::RemoveAll([](const char* path, int) { ::DeleteFileA(path); });
    // FALSE hands the event on to the default handler, which ends the process; TRUE would mark it
    // handled and let the tool run on.
    return FALSE;
}

}  // namespace

TRemovedOnInterrupt::TRemovedOnInterrupt(const std::string& nativePath) {
    // The static makes the first object install the handler, once, before its path takes a slot.
    static const bool installed = ::SetConsoleCtrlHandler(&RemoveOnConsoleEvent, TRUE) != FALSE;
    static_cast<void>(installed);
    slot_ = interrupt::Take(nativePath);
}

// The name is appended as it is, so the folder's path must bring its own closing backslash.
TRemovedOnInterrupt::TRemovedOnInterrupt(const runtime::TFolder& folder, const std::string& name)
    : TRemovedOnInterrupt(NativePath(folder.Path() + name)) {}

TRemovedOnInterrupt::~TRemovedOnInterrupt() { interrupt::Release(slot_); }

}  // namespace kirv::platform
