// Entry names as outside input: how to show any name safely on a terminal and which
// names a pattern of the command line selects.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "codec/entry_names.h"

namespace kirv {

// The rules of names as Windows file names are the codec's (codec/entry_names.h): the
// tool judges names by that one copy.
using codec::FileIdentity;
using codec::FoldedTogether;
using codec::IsSeparator;
using codec::kFoldsWithNone;
using codec::kSameNameReason;
using codec::UnsafeNameReason;
using codec::UnwritableNameReason;

// The name with control bytes shown as \xNN, so that a name cannot steer the terminal;
// so are the bytes of the UTF-8 C1 and bidirectional controls (a U+202E would show
// the rest of a name reversed).
std::string Printable(const std::string& name);

// Whether an entry name is selected by a pattern of the command line: the pattern with
// shell wildcards ('*' any run of characters and '?' any one, neither across a
// separator), letter case ignored as Windows ignores it in file names (FoldedNameByte),
// '/' the same as '\'; a pattern that names a folder selects everything under it.
bool NameMatches(const std::string& pattern, const std::string& name);

}  // namespace kirv
