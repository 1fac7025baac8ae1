// The file system of a POSIX machine, for the command-line tool. Backslashes in paths
// map to '/'; drive letters have no meaning here. The read-only attribute maps to the
// file's write permission bits; the other attribute bits are not kept.
#pragma once

#include <string>

#include "runtime/file_system.h"

namespace runtime {

// A folder held by a descriptor: names in it are resolved from it (openat and the like).
class TPosixFolder : public TFolder {
public:
    TPosixFolder(std::string path, int descriptor) : TFolder(std::move(path), &kKind), descriptor_(descriptor) {}
    ~TPosixFolder() override;
    int Descriptor() const { return descriptor_; }
    // The folder's descriptor when it is one of these, else null.
    static const TPosixFolder* Of(const TFolder& folder) {
        return folder.Kind() == &kKind ? static_cast<const TPosixFolder*>(&folder) : nullptr;
    }

private:
    static constexpr char kKind = 'P';
    int descriptor_;
};

class TPosixFileSystem : public IFileSystem {
public:
    // DiskFree(0) answers for the file system that holds this folder.
    void SetFreeSpaceRoot(std::string folder) { freeSpaceRoot_ = std::move(folder); }
    const std::string& FreeSpaceRoot() const { return freeSpaceRoot_; }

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

    static std::string NativePath(const std::string& path);

private:
    bool FailFromErrno();
    std::string freeSpaceRoot_ = ".";
    std::uint32_t lastError_ = 0;
};

}  // namespace runtime
