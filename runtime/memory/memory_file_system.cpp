/*
 * Keeps a whole file system in memory, with files, folders and links in sorted containers under
 * one normalised key per path. An operation turns its path into a key with Key or Resolved, tests
 * that key against the containers and then changes them. Open streams share their File object with
 * the map, and folders held open share their key with a list that planned swaps update. The file
 * system operations begin with a Call object, which counts the outermost ones and carries out any
 * swap due before the operation looks at anything. Space is counted per drive letter.
 */
#include "runtime/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/ascii.h"

namespace runtime {

namespace {

// A drive such as "C:" has no backslash and so no parent: the result is empty, which ParentExists
// takes as a refusal.
std::string ParentKey(const std::string& key) {
    const auto slash = key.find_last_of('\\');
    if (slash == std::string::npos) return {};
    if (slash == 2) return key.substr(0, 2);  // "C:\X" -> "C:"
    return key.substr(0, slash);
}

}  // namespace

// An open handle on a file of the memory file system.
class TMemoryFileSystem::Stream : public TFileStream {
public:
    // Registers the handle on the shared File, where Open looks for conflicts with later openers.
    // The comparison of share modes relies on the order of FileShare, from ReadWrite (loosest) to
    // None (tightest). The stream keeps a reference to the file system, which must therefore
    // outlive it.
    Stream(TMemoryFileSystem& fs, std::string key, std::shared_ptr<File> file, FileAccess access, FileShare share)
        : fs_(fs), key_(std::move(key)), file_(std::move(file)), access_(access), share_(share) {
        ++file_->openCount;
        if (access_ == FileAccess::ReadWrite) ++file_->writersOpen;
        if (share_ > file_->tightestShare) file_->tightestShare = share_;
        ++fs_.openHandles_;
    }
    ~Stream() override {
        --file_->openCount;
        if (access_ == FileAccess::ReadWrite) --file_->writersOpen;
        // The tightest share mode is kept until the last handle closes, since no record exists of
        // which handle asked for it.
        if (file_->openCount == 0) file_->tightestShare = FileShare::ReadWrite;
        --fs_.openHandles_;
    }

    std::int32_t Read(void* buffer, std::int32_t count) override {
        const auto size = static_cast<std::int64_t>(file_->data.size());
        // A seek may have left the position past the end; that reads as the end of the file, not
        // as an error.
        if (count <= 0 || position_ >= size) return 0;
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - position_));
        std::memcpy(buffer, file_->data.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }

    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (access_ != FileAccess::ReadWrite || count <= 0) return 0;
        const std::int64_t end = position_ + count;
        // Only bytes beyond the present end cost space; overwriting is free. With 100 bytes in the
        // file, the position at 80 and 50 to write, the end is 130 and the growth 30. If the drive
        // has 10 free, 50 - (30 - 10) = 30 bytes are taken: 20 over old data and 10 new. The
        // caller sees a short count, as on a disk that fills up.
        const std::int64_t growth = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(file_->data.size()));
        // The key serves here only to find the drive, so it still does its work after a swap has
        // moved the file to another key on that drive.
        std::int64_t* free = fs_.FreeOf(key_);
        std::int64_t allowed = count;
        if (free != nullptr && *free >= 0 && growth > *free) allowed = count - (growth - *free);  // the disk fills up
        // A second limit, counted over all drives together; the smaller of the two decides. A
        // negative budget means no limit.
        if (fs_.writeBudget_ >= 0 && growth > fs_.writeBudget_) allowed = std::min(allowed, count - (growth - fs_.writeBudget_));
        if (allowed <= 0) { fs_.lastError_ = kErrorDiskFull; return 0; }
        const std::int64_t newEnd = position_ + allowed;
        if (newEnd > static_cast<std::int64_t>(file_->data.size())) {
            const std::int64_t grown = newEnd - static_cast<std::int64_t>(file_->data.size());
            if (free != nullptr && *free >= 0) *free -= grown;
            if (fs_.writeBudget_ >= 0) fs_.writeBudget_ -= grown;
            // Resizing also fills with zeros any gap between the old end and a position past it.
            // The gap was part of the growth, so it has been charged as well.
            file_->data.resize(static_cast<std::size_t>(newEnd));
        }
        std::memcpy(file_->data.data() + position_, buffer, static_cast<std::size_t>(allowed));
        position_ = newEnd;
        return static_cast<std::int32_t>(allowed);
    }

    std::int32_t Seek(std::int32_t offset, SeekOrigin origin) override {
        std::int64_t base = 0;
        if (origin == SeekOrigin::Current) base = position_;
        if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(file_->data.size());
        // A position before the start becomes 0, and one too large for the 32-bit result stops at
        // INT32_MAX. The end of the file is no limit.
        position_ = std::clamp<std::int64_t>(base + offset, 0, INT32_MAX);
        return static_cast<std::int32_t>(position_);
    }

    bool SetDosDateTime(std::uint32_t dosDateTime) override {
        if (access_ != FileAccess::ReadWrite) return false;
        file_->dosDateTime = dosDateTime;
        return true;
    }

private:
    TMemoryFileSystem& fs_;
    std::string key_;
    std::shared_ptr<File> file_;
    FileAccess access_;
    FileShare share_;
    std::int64_t position_ = 0;
};

class TMemoryFileSystem::Folder : public TFolder {
public:
    // The address of this constant marks the type, not its value; HeldKey compares it before it
    // casts.
    static constexpr char kKind = 'M';
    Folder(std::string path, std::shared_ptr<std::string> key) : TFolder(std::move(path), &kKind), key_(std::move(key)) {}
    const std::string& Key() const { return *key_; }

private:
    std::shared_ptr<std::string> key_;  // moved with the folder by a swap
};

// Marks the time an operation runs. Operations call one another, so a depth is kept and only the
// outermost one takes a step: ReadAttributesIn, which goes on to ReadAttributes, counts once. No
// swap can therefore fall in the middle of an operation. Each operation creates it first, before
// it looks at any key.
class TMemoryFileSystem::Call {
public:
    explicit Call(TMemoryFileSystem& fs) : fs_(fs) {
        if (fs_.depth_++ == 0) fs_.Step();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() { --fs_.depth_; }

private:
    TMemoryFileSystem& fs_;
};

TMemoryFileSystem::TMemoryFileSystem() { AddDrive('C', std::int64_t{1} << 30); }

std::string TMemoryFileSystem::Key(const std::string& path) const {
    // Resolve the parts as Windows does: "C:" and "C:x" are taken from the drive's root,
    // "\x" from the current drive's; empty parts and "." go, ".." takes back the part
    // before it (never the drive), and a drive's root is kept as "C:". The key is written
    // in place, each part upper-cased after a backslash: at most the path's length, its
    // drive and one backslash more (keys are made for every path the file system sees).
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const std::size_t size = path.size();
    // The longest result comes from a relative path without a drive: "x" becomes "C:\X", which is
    // 1 + 3 characters.
    std::string key(size + 3, '\0');
    char* out = key.data();
    std::size_t i = 0;
    if (size >= 2 && path[1] == ':') {
        out[0] = UpperAscii(path[0]);
        i = 2;
    } else {
        out[0] = currentDrive_;
        if (size > 0 && separator(path[0])) i = 1;
    }
    out[1] = ':';
    std::size_t n = 2;
    // The loop runs once more at i == size, where it finds an empty part and adds nothing. An
    // empty path thus gives the bare drive, so the current folder is here the root of the current
    // drive.
    while (i <= size) {
        std::size_t end = i;
        while (end < size && !separator(path[end])) ++end;
        const std::size_t length = end - i;
        // Cuts back to the last backslash and then drops that too: "C:\A\B" becomes "C:\A", and
        // "C:\A" becomes "C:". At n == 2 nothing is left to take, so the drive stays.
        if (length == 2 && path[i] == '.' && path[i + 1] == '.') {
            while (n > 2 && out[n - 1] != '\\') --n;
            if (n > 2) --n;
        } else if (length != 0 && !(length == 1 && path[i] == '.')) {
            out[n++] = '\\';
            for (std::size_t k = i; k < end; ++k) out[n++] = UpperAscii(path[k]);
        }
        i = end + 1;
    }
    key.resize(n);
    return key;
}

// Gives the key a path leads to once links are followed. With followLast false the last part is
// left as it is, for calls that deal with a link itself rather than its target.
std::string TMemoryFileSystem::Resolved(const std::string& path, bool followLast) const {
    std::string key = Key(path);
    // Each link met starts the walk again on its target; a loop of links ends after
    // as many steps as POSIX allows (the path is then taken as it stands).
    for (int hops = 0; hops < 40 && !links_.empty(); ++hops) {
        bool followed = false;
        // The search starts at 3 to pass over the backslash after the drive. With a link from
        // "C:\A" to "C:\D", the key "C:\A\B" is cut at 4, "C:\A" is found, and the key becomes
        // "C:\D\B". The walk then begins anew, since the target may contain links too.
        for (std::size_t end = key.find('\\', 3); !followed; end = key.find('\\', end + 1)) {
            const bool last = end == std::string::npos;
            if (last && !followLast) break;
            const auto it = links_.find(last ? key : key.substr(0, end));
            if (it != links_.end()) {
                key = it->second + (last ? std::string() : key.substr(end));
                followed = true;
            }
            if (last) break;
        }
        if (!followed) break;
    }
    return key;
}

// The root must be among the folders, or ParentExists would refuse everything directly below it.
// SetFreeSpace changes the space alone and adds no root.
void TMemoryFileSystem::AddDrive(char letter, std::int64_t freeBytes) {
    free_[UpperAscii(letter)] = freeBytes;
    folders_.insert(std::string(1, UpperAscii(letter)) + ":");
}

void TMemoryFileSystem::SetFreeSpace(char letter, std::int64_t freeBytes) { free_[UpperAscii(letter)] = freeBytes; }
void TMemoryFileSystem::SetCurrentDrive(char letter) { currentDrive_ = UpperAscii(letter); }

void TMemoryFileSystem::AddFolder(const std::string& path) {
    std::string key = Key(path);
    // Adds the folder and those above it, and stops at the drive, which is left to AddDrive.
    while (!key.empty() && key.size() > 2) {
        folders_.insert(key);
        key = ParentKey(key);
    }
}

// Sets a file in place directly: no space is charged, no links are followed, and an entry already
// under the key is replaced.
void TMemoryFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> data, std::uint32_t attributes,
                                std::uint32_t dosDateTime) {
    const std::string key = Key(path);
    AddFolder(ParentKey(key));
    auto file = std::make_shared<File>();
    file->data = std::move(data);
    file->attributes = attributes;
    file->dosDateTime = dosDateTime;
    files_[key] = std::move(file);
}

void TMemoryFileSystem::AddLink(const std::string& path, const std::string& target) {
    const std::string key = Key(path);
    AddFolder(ParentKey(key));
    // The target need not exist, so a dangling link can be set up. A relative target is taken from
    // the current drive's root, not from the link's folder.
    links_[key] = Key(target);
}

// The pointer belongs to the map's entry and is good only as long as the File lives. Folders give
// null, as missing names do.
TMemoryFileSystem::File* TMemoryFileSystem::Find(const std::string& path) {
    const auto it = files_.find(Resolved(path));
    return it == files_.end() ? nullptr : it->second.get();
}

// Returns a copy; a missing file and an empty one give the same result.
std::vector<std::uint8_t> TMemoryFileSystem::Contents(const std::string& path) {
    const File* file = Find(path);
    return file != nullptr ? file->data : std::vector<std::uint8_t>{};
}

void TMemoryFileSystem::SetLockedByOtherProcess(const std::string& path, bool locked) {
    if (File* file = Find(path)) file->lockedByOtherProcess = locked;
}

// Links are not followed here, while the creating calls look up a resolved key. A file reached
// through a link must be named by the place it really ends up in.
void TMemoryFileSystem::FailCreateOf(const std::string& path) { failCreate_.insert(Key(path)); }
void TMemoryFileSystem::FailMakeDirOf(const std::string& path) { failMakeDir_.insert(Key(path)); }

std::vector<std::string> TMemoryFileSystem::Files() const {
    std::vector<std::string> out;
    for (const auto& [key, file] : files_) out.push_back(key);
    return out;
}

std::vector<std::string> TMemoryFileSystem::Folders() const { return {folders_.begin(), folders_.end()}; }

// Callers pass a resolved key, in which links above the last part have been replaced, so looking
// among the real folders is enough.
bool TMemoryFileSystem::ParentExists(const std::string& key) const {
    const std::string parent = ParentKey(key);
    return !parent.empty() && folders_.count(parent) != 0;
}

bool TMemoryFileSystem::Taken(const std::string& key) const {
    return files_.count(key) != 0 || folders_.count(key) != 0 || links_.count(key) != 0;
}

// Null means the drive is unknown. A negative amount turns the counting off, which is why users of
// this pointer test for >= 0 before they change it.
std::int64_t* TMemoryFileSystem::FreeOf(const std::string& key) {
    const auto it = free_.find(key.empty() ? currentDrive_ : key[0]);
    return it == free_.end() ? nullptr : &it->second;
}

bool TMemoryFileSystem::FileExists(const std::string& path) {
    const Call call(*this);
    return !path.empty() && files_.count(Resolved(path)) != 0;
}

bool TMemoryFileSystem::DirectoryExists(const std::string& path) {
    const Call call(*this);
    return !path.empty() && folders_.count(Resolved(path)) != 0;
}

std::int64_t TMemoryFileSystem::DiskFree(int drive) {
    const Call call(*this);
    // Drive 3 gives 'A' + 2, which is 'C'.
    const char letter = drive == 0 ? currentDrive_ : static_cast<char>('A' + drive - 1);
    const auto it = free_.find(letter);
    return it == free_.end() ? -1 : it->second;
}

bool TMemoryFileSystem::MakeDir(const std::string& path) {
    const Call call(*this);
    if (path.empty()) return Fail(kErrorPathNotFound);
    // A link at the name is not followed, so Taken sees it and the call fails even if its target
    // is missing.
    const std::string key = Resolved(path, false);
    if (failMakeDir_.count(key) != 0) return Fail(kErrorAccessDenied);
    if (Taken(key)) return Fail(kErrorAlreadyExists);
    if (!ParentExists(key)) return Fail(kErrorPathNotFound);
    folders_.insert(key);
    return true;
}

bool TMemoryFileSystem::RemoveDir(const std::string& path) {
    const Call call(*this);
    if (path.empty()) return Fail(kErrorPathNotFound);
    const std::string key = Resolved(path, false);
    if (links_.erase(key) != 0) return true;  // the link goes, not the folder it leads to
    if (folders_.count(key) == 0) return Fail(files_.count(key) != 0 ? kErrorDirectory : kErrorFileNotFound);
    if (key.size() <= 2) return Fail(kErrorAccessDenied);  // a drive's root
    // The backslash keeps neighbours out: "C:\AB" does not start with "C:\A\". As the containers
    // are sorted, the first key not less than this prefix starts with it if anything lies below
    // the folder, so one lookup in each suffices.
    const std::string inside = key + "\\";
    const auto below = [&inside](const auto& keys) {
        const auto it = keys.lower_bound(inside);
        return it != keys.end() && it->first.compare(0, inside.size(), inside) == 0;
    };
    const auto folderBelow = folders_.lower_bound(inside);
    if (below(files_) || below(links_) ||
        (folderBelow != folders_.end() && folderBelow->compare(0, inside.size(), inside) == 0))
        return Fail(kErrorDirNotEmpty);
    folders_.erase(key);
    return true;
}

// The common end of the opening calls. The key must already be in files_, because at() throws
// otherwise. Refusals leave their reason in lastError_, and the counts change only once the Stream
// is made.
std::unique_ptr<TFileStream> TMemoryFileSystem::Open(const std::string& key, FileAccess access, FileShare share) {
    auto& file = files_.at(key);
    if (file->lockedByOtherProcess) { lastError_ = kErrorSharingViolation; return nullptr; }
    if (access == FileAccess::ReadWrite && (file->attributes & kAttrReadOnly) != 0) {
        lastError_ = kErrorAccessDenied;
        return nullptr;
    }
    if (file->openCount > 0) {
        // Sharing is checked both ways: what earlier openers allow must cover this access, and
        // what this one allows must cover the writers already there. Two readers that share Read
        // get along; a writer arriving after them is refused, and so is a reader sharing Read
        // while a writer is open.
        const bool othersDenyAll = file->tightestShare == FileShare::None;
        const bool othersDenyWrite = file->tightestShare == FileShare::Read && access == FileAccess::ReadWrite;
        const bool weDenyTheirs = share == FileShare::None || (share == FileShare::Read && file->writersOpen > 0);
        if (othersDenyAll || othersDenyWrite || weDenyTheirs) { lastError_ = kErrorSharingViolation; return nullptr; }
    }
    return std::make_unique<Stream>(*this, key, file, access, share);
}

std::unique_ptr<TFileStream> TMemoryFileSystem::CreateFileStream(const std::string& path) {
    const Call call(*this);
    if (path.empty()) { lastError_ = kErrorPathNotFound; return nullptr; }
    // The last part is followed, so creating through a dangling link makes the file at the link's
    // target.
    const std::string key = Resolved(path);
    if (failCreate_.count(key) != 0 || folders_.count(key) != 0) { lastError_ = kErrorAccessDenied; return nullptr; }
    if (!ParentExists(key)) { lastError_ = kErrorPathNotFound; return nullptr; }
    auto it = files_.find(key);
    if (it != files_.end()) {
        File& existing = *it->second;
        // These tests come before the contents are cleared, and they cover what Open would refuse,
        // so a failed call leaves the old file intact.
        if (existing.lockedByOtherProcess || existing.openCount > 0) { lastError_ = kErrorSharingViolation; return nullptr; }
        if ((existing.attributes & kAttrReadOnly) != 0) { lastError_ = kErrorAccessDenied; return nullptr; }
        // The space of the old contents goes back to the drive before they are dropped; writing
        // charges for the new ones.
        if (std::int64_t* free = FreeOf(key); free != nullptr && *free >= 0)
            *free += static_cast<std::int64_t>(existing.data.size());
        existing.data.clear();
        existing.attributes = kAttrArchive;
    } else {
        files_[key] = std::make_shared<File>();
    }
    return Open(key, FileAccess::ReadWrite, FileShare::None);
}

std::unique_ptr<TFileStream> TMemoryFileSystem::CreateNewFileStream(const std::string& path) {
    const Call call(*this);
    if (path.empty()) { lastError_ = kErrorPathNotFound; return nullptr; }
    // The link itself is what counts here, so Taken reports any link as a name in use, dangling or
    // not.
    const std::string key = Resolved(path, false);
    if (failCreate_.count(key) != 0) { lastError_ = kErrorAccessDenied; return nullptr; }
    if (Taken(key)) { lastError_ = kErrorFileExists; return nullptr; }
    if (!ParentExists(key)) { lastError_ = kErrorPathNotFound; return nullptr; }
    files_[key] = std::make_shared<File>();
    return Open(key, FileAccess::ReadWrite, FileShare::None);
}

std::unique_ptr<TFileStream> TMemoryFileSystem::OpenFileStream(const std::string& path, FileAccess access,
                                                               FileShare share) {
    const Call call(*this);
    if (path.empty()) { lastError_ = kErrorFileNotFound; return nullptr; }
    const std::string key = Resolved(path);
    if (const auto before = beforeOpen_.find(key); before != beforeOpen_.end()) {
        // The action is taken out of the map before it runs, so it happens once and may itself
        // open files or register another action.
        const std::function<void()> action = std::move(before->second);
        beforeOpen_.erase(before);
        action();
    }
    // Looked up only after the action above, which may have added or removed the file.
    if (files_.count(key) == 0) { lastError_ = ParentExists(key) ? kErrorFileNotFound : kErrorPathNotFound; return nullptr; }
    return Open(key, access, share);
}

bool TMemoryFileSystem::IsLink(const std::string& path) {
    const Call call(*this);
    return !path.empty() && links_.count(Resolved(path, false)) != 0;
}

std::int64_t TMemoryFileSystem::ReadAttributes(const std::string& path) {
    const Call call(*this);
    if (path.empty()) return -1;
    const std::string key = Resolved(path);
    // Links have been followed by now, so a link to a folder reports the folder.
    if (folders_.count(key) != 0) return kAttrDirectory;
    const auto it = files_.find(key);
    if (it == files_.end()) return -1;
    return it->second->attributes;
}

bool TMemoryFileSystem::ChangeAttributes(const std::string& path, std::uint32_t attributes) {
    const Call call(*this);
    File* file = Find(path);
    if (file == nullptr) return Fail(kErrorFileNotFound);
    // The directory bit is dropped, since a File can never become a folder by its attributes.
    file->attributes = attributes & ~kAttrDirectory;
    return true;
}

bool TMemoryFileSystem::EraseFile(const std::string& path) {
    const Call call(*this);
    const std::string key = Resolved(path, false);
    if (links_.erase(key) != 0) return true;  // the link goes, not what it leads to
    const auto it = files_.find(key);
    if (it == files_.end()) return Fail(kErrorFileNotFound);
    if (it->second->lockedByOtherProcess || it->second->openCount > 0) return Fail(kErrorSharingViolation);
    if ((it->second->attributes & kAttrReadOnly) != 0) return Fail(kErrorAccessDenied);
    if (std::int64_t* free = FreeOf(key); free != nullptr && *free >= 0)
        *free += static_cast<std::int64_t>(it->second->data.size());
    files_.erase(it);
    return true;
}

bool TMemoryFileSystem::CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) {
    const Call call(*this);
    const std::string from = Resolved(source);
    // A link at the target is followed as well, so the copy lands in the file it leads to.
    const std::string to = Resolved(target);
    const auto it = files_.find(from);
    if (it == files_.end()) return Fail(kErrorFileNotFound);
    if (it->second->lockedByOtherProcess) return Fail(kErrorSharingViolation);
    if (!ParentExists(to) || folders_.count(to) != 0) return Fail(kErrorPathNotFound);
    const auto existing = files_.find(to);
    if (existing != files_.end()) {
        if (failIfExists) return Fail(kErrorAlreadyExists);
        if (existing->second->lockedByOtherProcess || existing->second->openCount > 0) return Fail(kErrorSharingViolation);
        // As Windows' CopyFile: a read-only or hidden copy in the way is not replaced.
        if ((existing->second->attributes & (kAttrReadOnly | kAttrHidden)) != 0) return Fail(kErrorAccessDenied);
    }
    std::int64_t* free = FreeOf(to);
    const auto size = static_cast<std::int64_t>(it->second->data.size());
    const std::int64_t old = existing != files_.end() ? static_cast<std::int64_t>(existing->second->data.size()) : 0;
    if (free != nullptr && *free >= 0) {
        // Only the difference in size counts. A 300-byte file over one of 100 needs 200 free; a
        // 100-byte file over one of 300 gives 200 back.
        if (size - old > *free) return Fail(kErrorDiskFull);
        *free -= size - old;
    }
    auto copy = std::make_shared<File>();
    copy->data = it->second->data;
    copy->attributes = it->second->attributes;
    copy->dosDateTime = it->second->dosDateTime;
    files_[to] = std::move(copy);
    return true;
}

bool TMemoryFileSystem::MoveFileTo(const std::string& source, const std::string& target) {
    const Call call(*this);
    // Either name may be a link: the link itself moves, or is in the way.
    const std::string from = Resolved(source, false);
    const std::string to = Resolved(target, false);
    if (const auto link = links_.find(from); link != links_.end()) {
        if (Taken(to)) return Fail(kErrorAlreadyExists);
        if (!ParentExists(to)) return Fail(kErrorPathNotFound);
        links_[to] = link->second;
        links_.erase(from);
        return true;
    }
    const auto it = files_.find(from);
    if (it == files_.end()) return Fail(kErrorFileNotFound);
    // An open file cannot be moved, whatever share mode its handles were opened with.
    if (it->second->lockedByOtherProcess || it->second->openCount > 0) return Fail(kErrorSharingViolation);
    if (Taken(to)) return Fail(kErrorAlreadyExists);
    if (!ParentExists(to)) return Fail(kErrorPathNotFound);
    if (from[0] != to[0]) {  // across drives the bytes move from one drive's space to the other's
        const auto size = static_cast<std::int64_t>(it->second->data.size());
        std::int64_t* toFree = FreeOf(to);
        if (toFree != nullptr && *toFree >= 0) {
            // The room on the target drive is tested before either amount changes, so a refusal
            // leaves both as they were.
            if (size > *toFree) return Fail(kErrorDiskFull);
            *toFree -= size;
        }
        if (std::int64_t* fromFree = FreeOf(from); fromFree != nullptr && *fromFree >= 0) *fromFree += size;
    }
    // The same File object passes to the new key, so attributes and time go with it. The names
    // differ by now, because Taken has refused a move onto itself; otherwise the erase below would
    // lose the file.
    files_[to] = it->second;
    files_.erase(from);
    return true;
}

// ---- Folders held open, and a swap of one for a link ----

namespace {

// The key with its part `from` (a key) replaced by `to`, when it is `from` or lies below it.
bool Moved(std::string& key, const std::string& from, const std::string& to) {
    // The second test demands a whole part: with "C:\A" as `from`, "C:\A\X" matches but "C:\AB"
    // does not.
    if (key.compare(0, from.size(), from) != 0 || (key.size() > from.size() && key[from.size()] != '\\')) return false;
    key = to + key.substr(from.size());
    return true;
}

template <typename Map>
void MoveKeys(Map& map, const std::string& from, const std::string& to) {
    // Renamed entries are gathered apart, so the loop does not meet what it adds. An entry already
    // under a new name stays, as merge does not overwrite.
    Map moved;
    for (auto it = map.begin(); it != map.end();) {
        std::string key = it->first;
        if (Moved(key, from, to)) {
            moved.emplace(key, std::move(it->second));
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    map.merge(moved);
}

}  // namespace

void TMemoryFileSystem::SwapForLinkAt(long later, const std::string& folder, const std::string& target) {
    // Step counts up before it compares, so `later` 1 means the next outermost operation, and 0
    // would never come due.
    swaps_.push_back({calls_ + later, Key(folder), Key(target)});
}

void TMemoryFileSystem::BeforeOpenOf(const std::string& path, std::function<void()> action) {
    // Links are resolved at the time of registering, and the open compares its own resolved key
    // with this one.
    beforeOpen_[Resolved(path)] = std::move(action);
}

// Runs at the start of an outermost operation, so the operation already sees the swapped state.
// The folder moves aside with everything below it, and a link takes over its old name.
void TMemoryFileSystem::Step() {
    ++calls_;
    for (const Swap& swap : swaps_) {
        if (swap.at != calls_) continue;
        const std::string aside = swap.folder + "~SWAPPED";
        if (folders_.count(swap.folder) != 0) {
            MoveKeys(files_, swap.folder, aside);
            MoveKeys(links_, swap.folder, aside);
            std::set<std::string> folders;
            // The elements of a set cannot be changed in place, so a new set is built from copies,
            // the moved ones under their new names.
            for (std::string key : folders_) {
                Moved(key, swap.folder, aside);
                folders.insert(std::move(key));
            }
            folders_ = std::move(folders);
            // A folder held open follows its contents: its key turns from "C:\A" into
            // "C:\A~SWAPPED", and names in it are still found there, not through the new link.
            // Folders already closed give an empty pointer and are passed over.
            for (const std::weak_ptr<std::string>& held : heldFolders_)
                if (const std::shared_ptr<std::string> key = held.lock()) Moved(*key, swap.folder, aside);
        }
        links_[swap.folder] = swap.target;
    }
}

const std::string* TMemoryFileSystem::HeldKey(const TFolder& folder) const {
    // A folder of another kind gives null, and the callers then use the path-based defaults. The
    // kind is tested first because the cast itself checks nothing.
    return folder.Kind() == &Folder::kKind ? &static_cast<const Folder&>(folder).Key() : nullptr;
}

std::unique_ptr<TFolder> TMemoryFileSystem::OpenFolder(const TFolder* parent, const std::string& name, bool make) {
    const Call call(*this);
    const std::string* in = parent ? HeldKey(*parent) : nullptr;
    if (parent && !in) return IFileSystem::OpenFolder(parent, name, make);
    // A name in a held folder goes through Key alone, so a link there is met as a link and refused
    // below; a path without a parent has its links followed.
    const std::string key = in ? Key(*in + "\\" + name) : Resolved(name);
    // The comma drops the result of Fail, which is called to record the error, and returns the
    // null pointer.
    if (in && links_.count(key) != 0) return Fail(kErrorCantResolveFilename), nullptr;
    if (folders_.count(key) == 0) {
        // Made relative to the folder held, as mkdirat makes it.
        if (!make) return Fail(Taken(key) ? kErrorAlreadyExists : kErrorPathNotFound), nullptr;
        if (failMakeDir_.count(key) != 0) return Fail(kErrorAccessDenied), nullptr;
        if (Taken(key)) return Fail(kErrorAlreadyExists), nullptr;
        if (!ParentExists(key)) return Fail(kErrorPathNotFound), nullptr;
        folders_.insert(key);
    }
    auto held = std::make_shared<std::string>(key);
    // Entries of closed folders are cleared out at each opening, so the list does not grow with
    // every folder ever opened.
    std::erase_if(heldFolders_, [](const std::weak_ptr<std::string>& k) { return k.expired(); });
    heldFolders_.push_back(held);
    // The path stays the one it was opened by, while the shared key changes with a swap.
    return std::make_unique<Folder>(parent ? parent->Path() + name + "\\" : name, std::move(held));
}

std::unique_ptr<TFileStream> TMemoryFileSystem::CreateNewFileIn(const TFolder& folder, const std::string& name) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    // The name is joined to the folder's present key, so a swap of the path it was opened by does
    // not lead elsewhere.
    return in ? CreateNewFileStream(*in + "\\" + name) : IFileSystem::CreateNewFileIn(folder, name);
}

bool TMemoryFileSystem::IsLinkIn(const TFolder& folder, const std::string& name) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    return in ? links_.count(Key(*in + "\\" + name)) != 0 : IFileSystem::IsLinkIn(folder, name);
}

std::int64_t TMemoryFileSystem::ReadAttributesIn(const TFolder& folder, const std::string& name) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    if (!in) return IFileSystem::ReadAttributesIn(folder, name);
    // The link itself, not what it leads to.
    const std::string key = Key(*in + "\\" + name);
    // A link is reported as an existing plain file, even if it leads to a folder or to nothing.
    return links_.count(key) != 0 ? kAttrArchive : ReadAttributes(key);
}

bool TMemoryFileSystem::ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    if (!in) return IFileSystem::ChangeAttributesIn(folder, name, attributes);
    const std::string key = Key(*in + "\\" + name);
    // Refused for a link, because ChangeAttributes would follow it and alter the target.
    return links_.count(key) != 0 ? Fail(kErrorAccessDenied) : ChangeAttributes(key, attributes);
}

bool TMemoryFileSystem::EraseFileIn(const TFolder& folder, const std::string& name) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    return in ? EraseFile(*in + "\\" + name) : IFileSystem::EraseFileIn(folder, name);
}

bool TMemoryFileSystem::ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) {
    const Call call(*this);
    const std::string* in = HeldKey(folder);
    if (!in) return IFileSystem::ReplaceFileIn(folder, from, to);
    // A file or a link at the new name is replaced, never followed.
    const std::string target = Key(*in + "\\" + to);
    // Erasing comes first, as MoveFileTo refuses a taken name, and a failed erase stops the
    // renaming. A folder at the new name is not counted here, so MoveFileTo reports it as in the
    // way.
    return (files_.count(target) + links_.count(target) == 0 || EraseFile(target)) &&
           MoveFileTo(*in + "\\" + from, target);
}

}  // namespace runtime
