// Entry names as outside input: which names could reach outside the folder they are
// extracted into, and how to show any name safely on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kirv {

// Why a stored name would land outside the folder it is extracted into, or null when
// it stays inside. Both '/' and '\' count as separators.
const char* UnsafeNameReason(const std::string& name);

// Why a stored name cannot be a file name on Windows, for which archives are made,
// or null when it can: an empty name or one that ends in a separator (no file), a
// name longer than 259 characters (more than a Windows path holds), a control byte
// or one of < > : " | ? * in it, or a part that is a device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, CONIN$, CONOUT$; with any extension, in any folder, any letter
// case: writing to one writes to the device). The same rules hold on every platform,
// so that an archive extracts alike everywhere.
const char* UnwritableNameReason(const std::string& name);

// What a name stands for as a file on Windows: ASCII letters in upper case, '/' as
// '\', empty parts dropped and trailing dots and spaces cut from each part. Two
// entries with the same identity would be written to the same file.
std::string FileIdentity(const std::string& name);

// Names that Windows would hold as one: for each name of the list, the index of the
// first earlier name that it folds together with, or kFoldsWithNone. Two names fold
// together when a file or folder of one is a file or folder of the other under another
// spelling (ASCII letter case, trailing dots and spaces of a part), or when one needs a
// file where the other needs a folder. Packing such names would let one overwrite or
// block the other wherever the archive is extracted or installed on Windows.
inline constexpr std::size_t kFoldsWithNone = static_cast<std::size_t>(-1);
std::vector<std::size_t> FoldedTogether(const std::vector<std::string>& names);

// The name with control bytes shown as \xNN, so that a name cannot steer the terminal;
// so are the bytes of the UTF-8 C1 and bidirectional controls (a U+202E would show
// the rest of a name reversed).
std::string Printable(const std::string& name);

// Whether an entry name is selected by a pattern of the command line: the pattern with
// shell wildcards ('*' any run of characters and '?' any one, neither across a
// separator), ASCII letter case ignored, '/' the same as '\'; a pattern that names a
// folder selects everything under it.
bool NameMatches(const std::string& pattern, const std::string& name);

}  // namespace kirv
