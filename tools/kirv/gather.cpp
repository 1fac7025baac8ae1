/*
 * Turns the paths of a command line into the list of files to pack, then checks and reorders that
 * list. GatherInputs splits each path into parts, builds a native path and an entry name from them
 * side by side, and hands both to one TGatherer, which recurses through folders and appends the
 * files it accepts. Trouble takes two ways: an exception ends the gathering at once, while a
 * message in the refused list skips one file or folder and lets the walk go on. The remaining
 * functions work on the finished list and touch no file.
 */
#include "tools/kirv/gather.h"

#include <algorithm>
#include <set>

#include "codec/archive_format.h"
#include "runtime/file_system.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Bounds one file, the sum of all files and the archive itself; 64 bits wide, so that sums can
// pass it without wrapping.
constexpr std::int64_t kLargestSize = INT32_MAX;

// The parts of a command-line path, without "." and empty parts; refuses a path that
// is absolute or climbs out of the base folder.
std::vector<std::string> RelativeParts(const std::string& path) {
    if (UnsafeNameReason(path) != nullptr) throw EPathOutsideBase(path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is inclusive because the last part ends at path.size(), which sets start one past
    // it and ends the loop. Splitting "sub//./a.txt" gives "sub" and "a.txt".
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string JoinNative(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // "C:" takes no separator: "C:" and "a" give "C:a", relative to that drive's current folder,
    // where "C:\a" would start at its root.
    if (IsSeparator(folder.back()) || folder.back() == ':') return folder + name;
    return folder + platform::kSeparator + name;
}

// A path whose kind cannot be found out: missing, or not reachable (a link loop, a
// folder without search rights); the file system names the reason when it is not
// plain absence.
[[noreturn]] void ThrowNotFound(const std::string& path, const std::string& shown) {
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    // The open is tried only for the error code it leaves; if it succeeds, or the code means plain
    // absence, the path is reported as not found.
    if (!fs.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite)) {
        const std::uint32_t code = fs.LastError();
        if (code != runtime::kErrorFileNotFound && code != runtime::kErrorPathNotFound)
            throw EInputUnreachable(shown, runtime::EInOutError(code).Message());
    }
    throw EInputNotFound(shown);
}

class TGatherer {
public:
    TGatherer(std::vector<TInputFile>& out, std::vector<std::string>& refused, TConsole& console, std::string base,
              bool dereference, const std::vector<std::string>& exclude)
        : out_(out), refused_(refused), console_(console), base_(std::move(base)), dereference_(dereference) {
        for (const std::string& pattern : exclude) {
            std::string inCodePage;
            exclude_.push_back(platform::ArchiveName(pattern, inCodePage) ? inCodePage : pattern);
        }
    }

    // `path` is what the file system is asked for, `name` the entry name so far, with backslashes
    // but not yet in the code page, and `shown` the form used in messages. `named` is true only
    // for a path from the command line, not for what the recursion finds below it.
    void Walk(const std::string& path, const std::string& name, const std::string& shown, bool named) {
        // Comes before the path is inspected, so an excluded path may be missing or unreadable
        // without an error, and an excluded folder is never listed.
        if (Excluded(name)) return;
        const platform::PathInfo info = platform::Inspect(path);
        switch (info.kind) {
        case platform::PathKind::Missing: ThrowNotFound(path, shown);
        case platform::PathKind::Other: throw EInputNotRegular(shown);
        case platform::PathKind::File:
            if (info.throughLink && !dereference_ && !platform::LeadsInside(path, base_)) {
                refused_.push_back(ELinkLeadsOutside(shown).Message());
                return;
            }
            AddFile(path, name, info);
            return;
        case platform::PathKind::Folder: break;
        }
        // Holds with dereference_ set too, which concerns links to files only. A link back to a
        // parent folder would otherwise lead the recursion round in a circle.
        if (info.throughLink && !named) {
            console_.Note(shown + ": link to a folder, not followed");
            return;
        }
        std::vector<std::string> children;
        if (!platform::ListFolder(path, children)) throw EFolderUnreadable(shown);
        // Byte order makes the order of entries independent of the order in which the platform
        // lists a folder.
        std::sort(children.begin(), children.end());
        for (const std::string& child : children) {
            // On POSIX a backslash may be part of a file name; in an archive it separates folders.
            if (child.find('\\') != std::string::npos) {
                refused_.push_back(
                    EUnsafeInputName(JoinNative(shown, child), "its name holds a backslash, the archive's separator").Message());
                continue;
            }
            Walk(JoinNative(path, child), name.empty() ? child : name + "\\" + child, JoinNative(shown, child), false);
        }
    }

private:
    // `nativeName` the entry name as the platform writes it.
    bool Excluded(const std::string& nativeName) const {
        // The base folder has an empty name, so no pattern can leave it out as a whole.
        if (exclude_.empty() || nativeName.empty()) return false;
        std::string name;
        // A name that does not convert is matched in its native bytes, the form that the
        // constructor also keeps for patterns that do not convert.
        if (!platform::ArchiveName(nativeName, name)) name = nativeName;
        for (const std::string& pattern : exclude_)
            if (Excludes(pattern, name)) return true;
        return false;
    }

    void AddFile(const std::string& path, const std::string& nativeName, const platform::PathInfo& info) {
        std::string name;
        if (!platform::ArchiveName(nativeName, name)) {
            refused_.push_back(ENameOutsideCodePage(nativeName).Message());
            return;
        }
        if (const char* reason = UnsafeNameReason(name)) {
            refused_.push_back(EUnsafeInputName(nativeName, reason).Message());
            return;
        }
        // Overlapping paths, such as "sub" and "sub/a.txt", give one entry, at its first place.
        // The comparison is byte for byte; names that differ only in letter case both stay, for
        // NameProblems to report.
        if (!seen_.insert(name).second) return;
        TInputFile file;
        file.name = name;
        file.path = path;
        file.size = info.size;
        file.dosDateTime = info.dosDateTime;
        file.stamp = info.stamp;
        file.attributes = static_cast<std::uint16_t>(runtime::kAttrArchive | (info.readOnly ? runtime::kAttrReadOnly : 0));
        out_.push_back(std::move(file));
    }

    std::vector<TInputFile>& out_;
    std::vector<std::string>& refused_;
    TConsole& console_;
    std::string base_;  // the base folder, native
    bool dereference_;
    std::vector<std::string> exclude_;  // in the archive's code page
    std::set<std::string> seen_;
};

}  // namespace

std::vector<TInputFile> GatherInputs(const std::string& baseFolder, const std::vector<std::string>& paths,
                                     std::vector<std::string>& refused, TConsole& console, bool dereference,
                                     const std::vector<std::string>& exclude) {
    std::vector<TInputFile> files;
    // One gatherer serves all paths, so that seen_ spans the whole command line.
    TGatherer gatherer(files, refused, console, baseFolder.empty() ? std::string(".") : baseFolder, dereference,
                       exclude);
    for (const std::string& given : paths) {
        const std::vector<std::string> parts = RelativeParts(given);
        std::string native = baseFolder.empty() ? std::string(".") : baseFolder;
        std::string name;
        for (const std::string& part : parts) {
            native = JoinNative(native, part);
            name = name.empty() ? part : name + "\\" + part;
        }
        // "." names the base folder itself, which must then be a folder.
        if (name.empty() && platform::Inspect(native).kind == platform::PathKind::File) throw EFolderUnreadable(native);
        gatherer.Walk(native, name, given, true);
    }
    return files;
}

void CheckLimits(const std::vector<TInputFile>& files) {
    std::int64_t total = 0;
    for (const TInputFile& f : files) {
        if (f.size > kLargestSize) throw EFileTooLarge(f.name);
        // Counts the bytes of the converted name; the message quotes only the first 60.
        if (f.name.size() > static_cast<std::size_t>(codec::kMaxNameLength)) throw ENameTooLong(f.name.substr(0, 60));
        total += f.size;
    }
    // Files that pass one by one can fail here: two of 1,500,000,000 bytes make 3,000,000,000,
    // over 2,147,483,647.
    if (total > kLargestSize) throw ETotalTooLarge();
}

std::vector<std::string> NameProblems(const std::vector<TInputFile>& files) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const TInputFile& f : files) names.push_back(f.name);
    // Holds, for each name, the index in `names` of one it folds together with, or kFoldsWithNone.
    const std::vector<std::size_t> folded = FoldedTogether(names);
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const char* reason = UnwritableNameReason(names[i])) problems.push_back(EUnsafeInputName(names[i], reason).Message());
        else if (folded[i] != kFoldsWithNone)
            problems.push_back(EUnsafeInputName(names[i], "Windows folds its name together with that of " + names[folded[i]] +
                                                              " (a file or folder name there is the same in any"
                                                              " letter case and without trailing dots and spaces)")
                                   .Message());
    }
    return problems;
}

// Makes the last entry a non-empty one if there is any, keeping the others in order: sizes 5, 0,
// 7, 0 become 5, 0, 0, 7. A list of empty files stays as it is.
void OrderForTheWalk(std::vector<TInputFile>& files) {
    const auto last = std::find_if(files.rbegin(), files.rend(), [](const TInputFile& f) { return f.size != 0; });
    if (last == files.rend()) return;
    // The last non-empty file goes behind the empty ones that followed it.
    std::rotate(std::prev(last.base()), last.base(), files.end());
}

// Computes a lower bound before anything is packed. Only stored data has a size known in advance;
// for other methods just headers and names count, so passing does not prove that the archive will
// fit.
void CheckArchiveSize(const std::vector<TInputFile>& files, std::uint8_t method) {
    std::int64_t smallest = codec::kArchiveHeaderSize;
    for (const TInputFile& f : files) {
        smallest += codec::kEntryHeaderSize + static_cast<std::int64_t>(f.name.size());
        if (method == codec::kMethodStored) smallest += f.size;
    }
    if (smallest >= kLargestSize) throw EArchiveWouldNotFit();
}

}  // namespace kirv
