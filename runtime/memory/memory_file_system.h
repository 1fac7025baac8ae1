// A file system held in memory, for tests. It behaves like a Windows volume set:
// drives with a settable amount of free space (writes past it fail as on a full disk),
// case-insensitive backslash paths, read-only files, files held open by another
// process, creates or folder creations that are made to fail, and symbolic links. A
// link is followed as POSIX follows one: as a folder before the last part of every
// path, and as the last part by the calls that open, create (a dangling link's target
// is created), look at or change a file; MakeDir, CreateNewFileStream, IsLink,
// EraseFile and MoveFileTo take the link itself. A folder held open (OpenFolder) is held
// by what it is, not by its path: a test may swap a folder for a link at the start of a
// chosen call (SwapForLinkAt), and the handles go on leading to the folder, wherever it
// was moved.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace runtime {

class TMemoryFileSystem : public IFileSystem {
public:
    struct File {
        std::vector<std::uint8_t> data;
        std::uint32_t attributes = kAttrArchive;
        std::uint32_t dosDateTime = 0;
        bool lockedByOtherProcess = false;  // every open, delete and move fails
        int openCount = 0;
        int writersOpen = 0;
        FileShare tightestShare = FileShare::ReadWrite;  // tightest share mode among the open handles
    };

    // Drive C: exists with 1 GiB free and is the current drive; the current folder is C:\.
    TMemoryFileSystem();

    void AddDrive(char letter, std::int64_t freeBytes);
    void SetFreeSpace(char letter, std::int64_t freeBytes);  // -1: cannot be determined
    void SetCurrentDrive(char letter);
    // Adds a file, creating its folders.
    void AddFile(const std::string& path, std::vector<std::uint8_t> data, std::uint32_t attributes = kAttrArchive,
                 std::uint32_t dosDateTime = 0);
    void AddFolder(const std::string& path);  // and its parents
    // Adds a symbolic link to a file or folder, which need not exist (a dangling link),
    // creating the link's folders.
    void AddLink(const std::string& path, const std::string& target);
    File* Find(const std::string& path);      // null when no such file
    std::vector<std::uint8_t> Contents(const std::string& path);  // empty when no such file
    void SetLockedByOtherProcess(const std::string& path, bool locked);
    void FailCreateOf(const std::string& path);  // CreateFileStream of that path fails (access denied)
    void FailMakeDirOf(const std::string& path); // MakeDir of that path fails (access denied)
    // From now on all writes together may add at most `bytes` to the files; past that
    // they fail as on a full disk, whatever the drives' free space says (-1: no limit).
    // Replacing or erasing a file gives nothing back, so a run's output stays bounded.
    void FailWritesAfter(std::int64_t bytes) { writeBudget_ = bytes; }
    // Every path of a file or folder, sorted, as the file system keeps them (upper case).
    std::vector<std::string> Files() const;
    std::vector<std::string> Folders() const;
    // Every link with the key of its target.
    const std::map<std::string, std::string>& Links() const { return links_; }
    int OpenHandles() const { return openHandles_; }
    // At the start of the `later`-th call of the IFileSystem interface from now (1: the
    // next one), the folder at `folder`, if there is one, moves with everything below it
    // to a name beside it (its name and "~SWAPPED"), and a link to `target` takes its name:
    // as another process that swaps the two meanwhile.
    void SwapForLinkAt(long later, const std::string& folder, const std::string& target);
    // The next OpenFileStream of that path first runs the action: another process at work
    // on the file just before it is opened.
    void BeforeOpenOf(const std::string& path, std::function<void()> action);
    // The calls of the IFileSystem interface so far (one that calls another counts once).
    long Calls() const { return calls_; }

    // IFileSystem
    bool FileExists(const std::string& path) override;
    bool DirectoryExists(const std::string& path) override;
    std::int64_t DiskFree(int drive) override;
    bool MakeDir(const std::string& path) override;
    bool RemoveDir(const std::string& path) override;
    std::unique_ptr<TFileStream> CreateFileStream(const std::string& path) override;
    std::unique_ptr<TFileStream> CreateNewFileStream(const std::string& path) override;
    std::unique_ptr<TFileStream> OpenFileStream(const std::string& path, FileAccess access, FileShare share) override;
    bool IsLink(const std::string& path) override;
    std::int64_t ReadAttributes(const std::string& path) override;
    bool ChangeAttributes(const std::string& path, std::uint32_t attributes) override;
    bool EraseFile(const std::string& path) override;
    bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) override;
    bool MoveFileTo(const std::string& source, const std::string& target) override;
    std::unique_ptr<TFolder> OpenFolder(const TFolder* parent, const std::string& name, bool make) override;
    std::unique_ptr<TFileStream> CreateNewFileIn(const TFolder& folder, const std::string& name) override;
    bool IsLinkIn(const TFolder& folder, const std::string& name) override;
    std::int64_t ReadAttributesIn(const TFolder& folder, const std::string& name) override;
    bool ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes) override;
    bool EraseFileIn(const TFolder& folder, const std::string& name) override;
    bool ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) override;
    std::uint32_t LastError() const override { return lastError_; }

    // The key under which a path is kept: absolute, upper case, backslashes, no trailing
    // one, "." and ".." resolved.
    std::string Key(const std::string& path) const;

private:
    class Stream;
    friend class Stream;
    class Folder;
    // Counts a call of the interface, on entry to the outermost one only, and makes the
    // swaps due at it.
    class Call;
    void Step();
    // The key of a name in a folder this file system opened, or null for another kind.
    const std::string* HeldKey(const TFolder& folder) const;

    bool Fail(std::uint32_t code) { lastError_ = code; return false; }
    bool ParentExists(const std::string& key) const;
    bool Taken(const std::string& key) const;
    // The key of a path with its links followed (the last part's only with followLast).
    std::string Resolved(const std::string& path, bool followLast = true) const;
    std::unique_ptr<TFileStream> Open(const std::string& key, FileAccess access, FileShare share);
    std::int64_t* FreeOf(const std::string& key);

    std::map<std::string, std::shared_ptr<File>> files_;
    std::set<std::string> folders_;
    std::map<std::string, std::string> links_;
    std::map<char, std::int64_t> free_;
    std::set<std::string> failCreate_;
    std::set<std::string> failMakeDir_;
    char currentDrive_ = 'C';
    std::uint32_t lastError_ = 0;
    int openHandles_ = 0;
    std::int64_t writeBudget_ = -1;
    struct Swap {
        long at;
        std::string folder, target;  // keys
    };
    std::vector<Swap> swaps_;
    std::map<std::string, std::function<void()>> beforeOpen_;  // by key
    long calls_ = 0;
    int depth_ = 0;  // of the calls under way
    std::vector<std::weak_ptr<std::string>> heldFolders_;  // the keys of the open folders
};

}  // namespace runtime
