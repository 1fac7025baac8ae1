// The file system of a POSIX machine, for the command-line tool. Backslashes in paths
// map to '/'; drive letters have no meaning here. The read-only attribute maps to the
// file's write permission bits; the other attribute bits are not kept.
#pragma once

#include <string>

#include "runtime/file_system.h"

namespace runtime {

class TPosixFileSystem : public IFileSystem {
public:
    // DiskFree(0) answers for the file system that holds this folder.
    void SetFreeSpaceRoot(std::string folder) { freeSpaceRoot_ = std::move(folder); }
    const std::string& FreeSpaceRoot() const { return freeSpaceRoot_; }

    bool FileExists(const std::string& path) override;
    bool DirectoryExists(const std::string& path) override;
    std::int64_t DiskFree(int drive) override;
    bool MakeDir(const std::string& path) override;
    std::unique_ptr<TFileStream> CreateFileStream(const std::string& path) override;
    std::unique_ptr<TFileStream> CreateNewFileStream(const std::string& path) override;
    std::unique_ptr<TFileStream> OpenFileStream(const std::string& path, FileAccess access, FileShare share) override;
    bool IsLink(const std::string& path) override;
    std::int64_t ReadAttributes(const std::string& path) override;
    bool ChangeAttributes(const std::string& path, std::uint32_t attributes) override;
    bool EraseFile(const std::string& path) override;
    bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) override;
    bool MoveFileTo(const std::string& source, const std::string& target) override;
    std::uint32_t LastError() const override { return lastError_; }

    static std::string NativePath(const std::string& path);

private:
    bool FailFromErrno();
    std::string freeSpaceRoot_ = ".";
    std::uint32_t lastError_ = 0;
};

}  // namespace runtime
