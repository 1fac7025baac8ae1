// The tool's platform services on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "runtime/dos_time.h"
#include "runtime/posix/posix_file_system.h"
#include "tools/kirv/code_page.h"
#include "tools/kirv/interrupt.h"
#include "tools/kirv/platform.h"

namespace kirv::platform {

const char kSeparator = '/';

namespace {

std::uint32_t DosTimeOf(std::time_t t) {
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return runtime::PackDosDateTime({});
    runtime::DosDateTimeParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    // A leap second (60) is kept inside the minute.
    parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return runtime::PackDosDateTime(parts);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

PathInfo Inspect(const std::string& path) {
    PathInfo info;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return info;
    struct stat lst {};
    info.throughLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (S_ISDIR(st.st_mode)) {
        info.kind = PathKind::Folder;
        return info;
    }
    if (!S_ISREG(st.st_mode)) {
        info.kind = PathKind::Other;
        return info;
    }
    info.kind = PathKind::File;
    info.size = static_cast<std::int64_t>(st.st_size);
    info.dosDateTime = DosTimeOf(st.st_mtime);
    // The same rule as the file system's read-only attribute: no write bit at all.
    info.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info.stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return info;
}

bool LeadsInside(const std::string& path, const std::string& folder) {
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, FreeDeleter> target(::realpath(path.c_str(), nullptr));
    const std::unique_ptr<char, FreeDeleter> base(::realpath(folder.c_str(), nullptr));
    if (!target || !base) return false;
    std::string inside = base.get();
    if (inside.back() != '/') inside += '/';
    return std::strncmp(target.get(), inside.c_str(), inside.size()) == 0;
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return true;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

bool ArchiveName(const std::string& native, std::string& name) { return Utf8ToWindows1252(native, name); }
std::string NativeName(const std::string& name) { return Windows1252ToUtf8(name); }

std::string NativePath(const std::string& path) { return runtime::TPosixFileSystem::NativePath(path); }

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::string ExecutablePath() {
    // readlink fills the buffer without a terminator and says nothing of a cut: a
    // result that fills it may have been cut, and is read again into a larger one.
    for (std::size_t size = 256; size <= (std::size_t{1} << 20); size *= 2) {
        std::string path(size, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), size);
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < size) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
    }
    return {};
}

std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    auto* at = reinterpret_cast<unsigned char*>(&bits);
    std::size_t left = sizeof bits;
    while (left > 0) {
        const ssize_t n = ::getrandom(at, left, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (left == 0) return bits;
    // No random source (a kernel before 3.17): the clock's nanoseconds and the process.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_nsec) << 32) ^ static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(::getpid()) << 16);
}

std::FILE* OpenDeviceForWriting(const std::string& path, std::string& reason) {
    // Without O_CREAT and O_TRUNC: nothing is made or cut, whatever the name is now.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        ::close(fd);
        reason = "it is no longer a device or FIFO";
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

void SetBinaryMode(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

void PrepareExtraction(const std::string& folder) {
    // Free space is asked of the nearest folder that exists already.
    const std::string native = folder.empty() ? std::string(".") : runtime::TPosixFileSystem::NativePath(folder);
    std::size_t length = native.size();
    struct stat st {};
    while (length > 0 && (::stat(native.substr(0, length).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        const auto cut = native.find_last_of('/', length - 1);
        // "a/b" goes on with "a", "/a" with "/"; a last relative part with the current folder.
        length = cut == std::string::npos ? 0 : (cut == 0 ? 1 : cut);
    }
    static_cast<runtime::TPosixFileSystem&>(runtime::PlatformFileSystem())
        .SetFreeSpaceRoot(length > 0 ? native.substr(0, length) : std::string(1, '.'));
}

void BoundHeapForWorkers() {
#ifdef __GLIBC__
    // glibc keeps a freed block in the arena of the thread that freed it, and raises its
    // threshold for mapping blocks of their own to the largest block freed: each worker's
    // arena would then keep entries of up to kInMemory bytes long after they are written.
    // Blocks of 1 MiB and more are mapped and unmapped each time, and the arenas are few.
    static const bool bounded = (mallopt(M_MMAP_THRESHOLD, 1 << 20), mallopt(M_ARENA_MAX, 4), true);
    static_cast<void>(bounded);
#endif
}

namespace {

// Ends the child process the tool waits for and reaps it: asked to end, then, should it
// not within five seconds, killed.
void EndChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int look = 0; look < 50; ++look) {
        const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) return;
        const struct timespec pause {0, 100'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// Removes the files being written, then lets the signal end the process as it would have.
void RemoveAndEnd(int signal) {
    interrupt::Stop();
    EndChild(interrupt::Child());
    interrupt::RemoveAll([](const char* path, int folder) {
        ::unlinkat(folder == interrupt::kNoFolder ? AT_FDCWD : folder, path, 0);
    });
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallInterruptHandlers() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the process was started to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = &RemoveAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

// The slot that names the path to the handlers, which the first call installs.
int Watch(const std::string& path, int folder) {
    static const bool installed = (InstallInterruptHandlers(), true);
    static_cast<void>(installed);
    return interrupt::Take(path, folder);
}

}  // namespace

TRemovedOnInterrupt::TRemovedOnInterrupt(const std::string& nativePath)
    : slot_(Watch(nativePath, interrupt::kNoFolder)) {}

TRemovedOnInterrupt::TRemovedOnInterrupt(const runtime::TFolder& folder, const std::string& name) {
    const runtime::TPosixFolder* held = runtime::TPosixFolder::Of(folder);
    slot_ = held ? Watch(name, held->Descriptor()) : Watch(NativePath(folder.Path() + name), interrupt::kNoFolder);
}

TRemovedOnInterrupt::~TRemovedOnInterrupt() { interrupt::Release(slot_); }

}  // namespace kirv::platform
