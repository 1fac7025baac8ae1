/*
 * Carries out the runtime's file operations with POSIX calls and reports failures as Windows error
 * numbers. Paths have their backslashes turned into slashes before a call, and most failures pass
 * through one helper that translates errno into the stored last error. Opened files come back as
 * streams that own their descriptor. Folder operations work from a folder object that holds a
 * descriptor: OpenFolder builds a chain of these from parent to child, and the calls ending in
 * "In" resolve a name from such a folder instead of walking the whole path again.
 */
#include "runtime/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <vector>

#include "runtime/dos_time.h"

namespace runtime {

namespace {

// An errno outside the table is moved above 0xFFFF so that it cannot be mistaken for one of the
// listed Windows numbers: errno 5 becomes 0x10005.
std::uint32_t WindowsErrorFor(int error) {
    switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ELOOP: return kErrorCantResolveFilename;
    default: return 0x10000u + static_cast<std::uint32_t>(error);
    }
}

// Owns its descriptor from construction on: the caller must not close it, and destroying the
// stream does.
class PosixFileStream : public TFileStream {
public:
    explicit PosixFileStream(int fd) : fd_(fd) {}
    ~PosixFileStream() override { ::close(fd_); }

    std::int32_t Read(void* buffer, std::int32_t count) override {
        if (count <= 0) return 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(count));
            if (n >= 0) return static_cast<std::int32_t>(n);
            // A signal that arrives before any byte was moved only restarts the call. Other errors
            // read as 0, the same answer as the end of the file.
            if (errno != EINTR) return 0;
        }
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count <= 0) return 0;
        for (;;) {
            const ssize_t n = ::write(fd_, buffer, static_cast<std::size_t>(count));
            // One write call may take fewer bytes than asked; the count goes back as it is, and
            // the caller has to compare it.
            if (n >= 0) return static_cast<std::int32_t>(n);
            if (errno != EINTR) return 0;
        }
    }
    std::int32_t Seek(std::int32_t offset, SeekOrigin origin) override {
        const int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
        off_t here = ::lseek(fd_, offset, whence);
        // A refused move, such as -1 from the beginning, leaves the position where it was, so that
        // position is the answer.
        if (here < 0) here = ::lseek(fd_, 0, SEEK_CUR);
        // The result is 32-bit: a position of 3,000,000,000 is reported as 2,147,483,647, though
        // the descriptor really stands at the higher one.
        return here > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(here);
    }
    bool SetDosDateTime(std::uint32_t dosDateTime) override {
        const DosDateTimeParts p = UnpackDosDateTime(dosDateTime);
        std::tm tm{};
        // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
        tm.tm_year = p.year - 1900;
        tm.tm_mon = p.month - 1;
        tm.tm_mday = p.day;
        tm.tm_hour = p.hour;
        tm.tm_min = p.minute;
        tm.tm_sec = p.second;
        // The date is local time without a daylight-saving mark; -1 makes mktime work out whether
        // it applied on that day.
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1)) return false;
        timespec times[2];
        times[0].tv_sec = t;
        times[0].tv_nsec = 0;
        // futimens takes the access time first and the modification time second; both get the same
        // moment, in whole seconds.
        times[1] = times[0];
        return ::futimens(fd_, times) == 0;
    }

private:
    int fd_;
};

// Attribute bits of what stat told.
std::int64_t AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    std::uint32_t attributes = kAttrArchive;
    // Read-only means that nobody has a write bit: 0444 has the attribute, while 0464 has not,
    // even if this user cannot write.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
    return attributes;
}

// The permission bits that give a file of `mode` the read-only attribute or take it away.
mode_t ModeWith(mode_t mode, std::uint32_t attributes) {
    // st_mode also carries the file type, which chmod does not take; only the permission, set-id
    // and sticky bits stay.
    mode &= 07777;
    if ((attributes & kAttrReadOnly) != 0) return mode & static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    // Write permission comes back for the owner alone, and only if no write bit is left: 0444
    // becomes 0644, 0664 stays. Setting and then clearing read-only thus turns 0664 into 0644.
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) mode |= S_IWUSR;
    return mode;
}

// The descriptor of a folder this file system opened (another kind of TFolder cannot
// reach it: the current folder's, which resolves its path).
int DescriptorOf(const TFolder& folder) {
    const TPosixFolder* posix = TPosixFolder::Of(folder);
    return posix ? posix->Descriptor() : AT_FDCWD;
}

// The name to resolve from DescriptorOf(folder).
std::string NameIn(const TFolder& folder, const std::string& name) {
    // Must be paired with DescriptorOf for the same folder: a bare name goes with the folder's own
    // descriptor, a full path with AT_FDCWD.
    return TPosixFolder::Of(folder) ? name : TPosixFileSystem::NativePath(folder.Path() + name);
}

}  // namespace

TPosixFolder::~TPosixFolder() { ::close(descriptor_); }

std::string TPosixFileSystem::NativePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Must run before another system call can change errno. It returns false so that callers can
// return it directly; a success elsewhere leaves the last error as it was.
bool TPosixFileSystem::FailFromErrno() {
    lastError_ = WindowsErrorFor(errno);
    return false;
}

bool TPosixFileSystem::FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool TPosixFileSystem::DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t TPosixFileSystem::DiskFree(int drive) {
    if (drive != 0) return -1;
    struct statvfs st {};
    if (::statvfs(NativePath(freeSpaceRoot_).c_str(), &st) != 0) return -1;
    // Counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 give
    // 4,096,000 bytes. Widening before the multiplication keeps it from overflowing where the
    // fields are 32-bit.
    const unsigned long long bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

bool TPosixFileSystem::MakeDir(const std::string& path) {
    if (::mkdir(NativePath(path).c_str(), 0777) == 0) return true;
    return FailFromErrno();
}

bool TPosixFileSystem::RemoveDir(const std::string& path) {
    const std::string native = NativePath(path);
    // A link to a folder goes itself, as Windows removes a junction.
    if (IsLink(path)) return ::unlink(native.c_str()) == 0 || FailFromErrno();
    if (::rmdir(native.c_str()) == 0) return true;
    return FailFromErrno();
}

std::unique_ptr<TFileStream> TPosixFileSystem::CreateFileStream(const std::string& path) {
    const std::string native = NativePath(path);
    // An existing file is emptied, not refused. The umask still takes bits from 0666, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        FailFromErrno();
        return nullptr;
    }
    return std::make_unique<PosixFileStream>(fd);
}

std::unique_ptr<TFileStream> TPosixFileSystem::CreateNewFileStream(const std::string& path) {
    // O_EXCL with O_CREAT fails on any name that exists, a symbolic link too (which it
    // does not follow); O_NOFOLLOW says so once more.
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Set by hand because the table translates EEXIST to kErrorAlreadyExists, while creating a
        // new file reports kErrorFileExists.
        if (errno == EEXIST) lastError_ = kErrorFileExists;
        else FailFromErrno();
        return nullptr;
    }
    return std::make_unique<PosixFileStream>(fd);
}

std::unique_ptr<TFileStream> TPosixFileSystem::OpenFileStream(const std::string& path, FileAccess access, FileShare) {
    const int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(NativePath(path).c_str(), flags);
    if (fd < 0) {
        FailFromErrno();
        return nullptr;
    }
    struct stat st {};
    // POSIX lets a folder be opened for reading, so it is turned away here with the same error
    // that EISDIR gives when opening for writing.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        lastError_ = kErrorAccessDenied;
        return nullptr;
    }
    return std::make_unique<PosixFileStream>(fd);
}

bool TPosixFileSystem::IsLink(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::int64_t TPosixFileSystem::ReadAttributes(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0) return -1;
    return AttributesOf(st);
}

bool TPosixFileSystem::ChangeAttributes(const std::string& path, std::uint32_t attributes) {
    const std::string native = NativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return FailFromErrno();
    if (::chmod(native.c_str(), ModeWith(st.st_mode, attributes)) != 0) return FailFromErrno();
    return true;
}

bool TPosixFileSystem::EraseFile(const std::string& path) {
    if (::unlink(NativePath(path).c_str()) == 0) return true;
    return FailFromErrno();
}

bool TPosixFileSystem::CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) {
    // The source is opened first, so a missing source fails before the target is created or
    // emptied.
    auto in = OpenFileStream(source, FileAccess::Read, FileShare::ReadWrite);
    if (!in) return false;
    const std::string native = NativePath(target);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0), 0666);
    if (fd < 0) return FailFromErrno();
    PosixFileStream out(fd);
    std::vector<std::uint8_t> block(64 * 1024);
    for (;;) {
        const std::int32_t n = in->Read(block.data(), static_cast<std::int32_t>(block.size()));
        if (n == 0) break;
        // A write that takes less than the whole block ends the copy and is reported as a full
        // disk.
        if (out.Write(block.data(), n) != n) {
            lastError_ = kErrorDiskFull;
            return false;
        }
    }
    return true;
}

bool TPosixFileSystem::MoveFileTo(const std::string& source, const std::string& target) {
    const std::string to = NativePath(target);
    struct stat st {};
    // rename would silently replace an existing target, so the name is checked first. lstat also
    // finds a link whose own target is missing.
    if (::lstat(to.c_str(), &st) == 0) {
        lastError_ = kErrorAlreadyExists;
        return false;
    }
    if (::rename(NativePath(source).c_str(), to.c_str()) == 0) return true;
    return FailFromErrno();
}

std::unique_ptr<TFolder> TPosixFileSystem::OpenFolder(const TFolder* parent, const std::string& name, bool make) {
    const int at = parent ? DescriptorOf(*parent) : AT_FDCWD;
    const std::string given = parent ? NameIn(*parent, name) : NativePath(name);
    // An empty name stands for the starting folder itself; openat would answer ENOENT for an empty
    // string.
    const std::string native = given.empty() ? std::string(1, '.') : given;
    // Below the first folder no link is followed: one there fails the open (ENOTDIR or
    // ELOOP) and mkdirat does not follow it either (EEXIST).
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parent ? O_NOFOLLOW : 0);
    int fd = ::openat(at, native.c_str(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        // Makes one level only. EEXIST is accepted because another process may have made the
        // folder since the first open; the second open then decides whether it can be used.
        if (::mkdirat(at, native.c_str(), 0777) != 0 && errno != EEXIST) {
            FailFromErrno();
            return nullptr;
        }
        fd = ::openat(at, native.c_str(), flags);
    }
    if (fd < 0) {
        // Something that is not a folder has the name.
        if (errno == ENOTDIR) lastError_ = kErrorAlreadyExists;
        else FailFromErrno();
        return nullptr;
    }
    std::string path = parent ? parent->Path() : std::string();
    // Below the first folder, "out\" and "sub" give "out\sub\". The first name is kept as given,
    // so unless empty it must bring its own trailing backslash for later joins.
    path.append(name);
    if (parent) path.push_back('\\');
    return std::make_unique<TPosixFolder>(std::move(path), fd);
}

std::unique_ptr<TFileStream> TPosixFileSystem::CreateNewFileIn(const TFolder& folder, const std::string& name) {
    const int fd = ::openat(DescriptorOf(folder), NameIn(folder, name).c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) lastError_ = kErrorFileExists;
        else FailFromErrno();
        return nullptr;
    }
    return std::make_unique<PosixFileStream>(fd);
}

bool TPosixFileSystem::IsLinkIn(const TFolder& folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(DescriptorOf(folder), NameIn(folder, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

std::int64_t TPosixFileSystem::ReadAttributesIn(const TFolder& folder, const std::string& name) {
    struct stat st {};
    // Describes a link itself, unlike ReadAttributes: a link to a folder does not get the
    // directory attribute here.
    if (::fstatat(DescriptorOf(folder), NameIn(folder, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return AttributesOf(st);
}

bool TPosixFileSystem::ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes) {
    const int at = DescriptorOf(folder);
    const std::string native = NameIn(folder, name);
    struct stat st {};
    if (::fstatat(at, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailFromErrno();
    // fchmodat with flags 0 follows links and would change the file behind one, so a link is
    // refused first.
    if (S_ISLNK(st.st_mode)) {
        lastError_ = kErrorAccessDenied;
        return false;
    }
    if (::fchmodat(at, native.c_str(), ModeWith(st.st_mode, attributes), 0) != 0) return FailFromErrno();
    return true;
}

bool TPosixFileSystem::EraseFileIn(const TFolder& folder, const std::string& name) {
    // With flags 0 a folder is refused, and a link is removed without touching its target.
    if (::unlinkat(DescriptorOf(folder), NameIn(folder, name).c_str(), 0) == 0) return true;
    return FailFromErrno();
}

bool TPosixFileSystem::ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) {
    const int at = DescriptorOf(folder);
    // Unlike MoveFileTo, this replaces an existing file of the new name, in a single step; both
    // names are resolved from the same folder.
    if (::renameat(at, NameIn(folder, from).c_str(), at, NameIn(folder, to).c_str()) == 0) return true;
    return FailFromErrno();
}

IFileSystem& PlatformFileSystem() {
    // Made on the first call and shared by all callers, its last error included.
    static TPosixFileSystem fs;
    return fs;
}

std::unique_ptr<IFileSystem> NewPlatformFileSystem() {
    auto fs = std::make_unique<TPosixFileSystem>();
    // The new object has its own last error but starts with the shared one's free-space folder;
    // later changes to either do not reach the other.
    fs->SetFreeSpaceRoot(static_cast<TPosixFileSystem&>(PlatformFileSystem()).FreeSpaceRoot());
    return fs;
}

}  // namespace runtime
