// The rules for entry names as file names on Windows, for which archives are made: which
// names would land outside the folder they are written into, which no Windows file can
// have, and which Windows takes for one file. kirv (create, extract) and the setup judge
// names by these one set of rules. Names are the archive's bytes, in Windows-1252.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace codec {

// The two characters that separate an entry name's parts: backslash, and the slash that
// archives made elsewhere may hold.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A byte of a name with its letter case folded as Windows compares file names of the
// archive's code page: the lower-case letters of Windows-1252 (a-z, à-þ but ÷, š, œ, ž,
// ÿ) are their capitals; every other byte stands for itself.
char FoldedNameByte(char c);

// Why a stored name would land outside the folder it is written into, or null when it
// stays inside: an absolute name (a leading separator, so UNC names too), a drive letter
// (also the drive-relative C:x), or a part that climbs out ("..", and what Windows makes
// "..": ". .", "..."). Both '/' and '\' count as separators.
const char* UnsafeNameReason(const std::string& name);

// Why a stored name cannot be a file name on Windows, or null when it can: an empty name
// or one that ends in a separator (no file), a name longer than 259 characters (more than
// a Windows path holds), a control byte or one of < > : " | ? * in it (':' would name a
// stream), a part that ends in a dot or a blank (Windows drops them, so the file would be
// another name's), or a part that is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$; with any extension, in any folder, any letter case: writing to one
// writes to the device). The same rules hold on every platform, so that an archive
// extracts alike everywhere.
const char* UnwritableNameReason(const std::string& name);

// What a name stands for as a file on Windows: letters folded (FoldedNameByte), '/' as
// '\', empty parts dropped and trailing dots and spaces cut from each part. Two entries
// with the same identity would be written to the same file.
std::string FileIdentity(const std::string& name);

// Names that Windows would hold as one: for each name of the list, the index of the
// first earlier name that it folds together with, or kFoldsWithNone. Two names fold
// together when a file or folder of one is a file or folder of the other under another
// spelling (letter case as FoldedNameByte folds it, trailing dots and spaces of a part),
// or when one needs a file where the other needs a folder. Packing such names would let
// one overwrite or block the other wherever the archive is extracted or installed on
// Windows.
inline constexpr std::size_t kFoldsWithNone = static_cast<std::size_t>(-1);
std::vector<std::size_t> FoldedTogether(const std::vector<std::string>& names);

// The reason given for an entry whose file identity an earlier entry already has.
inline constexpr const char* kSameNameReason = "an earlier entry has the same name";

}  // namespace codec
