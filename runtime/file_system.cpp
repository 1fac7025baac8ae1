/*
 * Gives the folder-relative calls a default that works by path alone: each joins the folder's path
 * and the name and passes the result to the path-based call. No separator is added when joining,
 * because OpenFolder makes folders whose path is empty or ends in a backslash.
 */
#include "runtime/file_system.h"

namespace runtime {

namespace {

// Takes off a single trailing backslash, so "C:\" becomes "C:", the form the root test in
// OpenFolder looks for.
std::string WithoutSeparator(const std::string& path) {
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

std::unique_ptr<TFolder> IFileSystem::OpenFolder(const TFolder* parent, const std::string& name, bool make) {
    const std::string folder = WithoutSeparator(parent ? parent->Path() + name : name);
    // The current folder, or a drive's root: there whenever anything below it is.
    const bool root = folder.empty() || (folder.size() == 2 && folder[1] == ':');
    if (!root) {
        // Asked before DirectoryExists, which may answer for the folder a link leads to.
        if (parent && IsLink(folder)) return nullptr;
        if (!DirectoryExists(folder) && !(make && MakeDir(folder))) return nullptr;
    }
    return std::make_unique<TFolder>(folder.empty() ? std::string() : folder + "\\");
}

std::unique_ptr<TFileStream> IFileSystem::CreateNewFileIn(const TFolder& folder, const std::string& name) {
    return CreateNewFileStream(folder.Path() + name);
}

bool IFileSystem::IsLinkIn(const TFolder& folder, const std::string& name) { return IsLink(folder.Path() + name); }

std::int64_t IFileSystem::ReadAttributesIn(const TFolder& folder, const std::string& name) {
    return ReadAttributes(folder.Path() + name);
}

bool IFileSystem::ChangeAttributesIn(const TFolder& folder, const std::string& name, std::uint32_t attributes) {
    return ChangeAttributes(folder.Path() + name, attributes);
}

bool IFileSystem::EraseFileIn(const TFolder& folder, const std::string& name) {
    return EraseFile(folder.Path() + name);
}

bool IFileSystem::ReplaceFileIn(const TFolder& folder, const std::string& from, const std::string& to) {
    const std::string target = folder.Path() + to;
    // MoveFileTo does not replace a target, so the old file has to go first; if it cannot be
    // erased, nothing is renamed.
    return (!FileExists(target) || EraseFile(target)) && MoveFileTo(folder.Path() + from, target);
}

}  // namespace runtime
