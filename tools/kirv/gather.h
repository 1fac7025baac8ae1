// Gathering the files to pack: command-line paths taken relative to a base folder,
// folders walked recursively in name order, each file with its entry name (relative
// to the base folder, backslash separators), date, attributes and size. Inputs that
// an archive cannot hold are refused before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kirv/console.h"

namespace kirv {

struct TInputFile {
    std::string name;          // the entry name
    std::string path;          // where to read it
    std::int64_t size = 0;
    std::uint32_t dosDateTime = 0;
    std::uint16_t attributes = 0;  // 0x20, plus 0x01 when read-only
    std::int64_t stamp = 0;        // its last modification as gathered (platform::PathInfo)
};

// Raises EPathOutsideBase, EInputNotFound, EInputNotRegular and EFolderUnreadable. A file
// whose name the archive cannot take (one outside the code page, climbing out, or a POSIX
// name holding a backslash) is left out, its message (ENameOutsideCodePage's or
// EUnsafeInputName's) added to `refused`, so that every such name is said in one run; so
// is a link to a file outside the base folder (ELinkLeadsOutside's), unless `dereference`
// packs what it leads to. A link to a file inside the base folder is packed as that file.
// Links to folders found inside a folder are not followed (noted on the console).
// A file or folder whose name an `exclude` pattern matches (Excludes) is left out, and
// with a folder everything in it: it is not walked.
std::vector<TInputFile> GatherInputs(const std::string& baseFolder, const std::vector<std::string>& paths,
                                     std::vector<std::string>& refused, TConsole& console, bool dereference = false,
                                     const std::vector<std::string>& exclude = {});

// Raises EFileTooLarge, ENameTooLong or ETotalTooLarge for inputs the format cannot hold.
void CheckLimits(const std::vector<TInputFile>& files);

// The names that would be lost on Windows, one message (EUnsafeInputName's) for each, in
// the order gathered: a name that Windows cannot hold as a file (UnwritableNameReason),
// and each other name that Windows folds together with an earlier one (FoldedTogether).
std::vector<std::string> NameProblems(const std::vector<TInputFile>& files);

// Puts the empty files that come after the last file holding something just before it,
// the order otherwise kept: a reader that ends its walk once the sizes reach the
// archive's total would pass over empty entries at the end.
void OrderForTheWalk(std::vector<TInputFile>& files);

// Raises EArchiveWouldNotFit when the archive would reach 2 GiB, where its 32-bit
// positions end, even at its smallest: headers and names, plus the data itself when
// the method stores it (packed data is as small as it packs, known only afterwards).
void CheckArchiveSize(const std::vector<TInputFile>& files, std::uint8_t method);

}  // namespace kirv
