// Entry names as outside input: how to show any name safely on a terminal and which
// names a pattern of the command line selects.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "codec/archive_reader.h"
#include "codec/entry_names.h"
#include "tools/kirv/console.h"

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

// Whether create --exclude PATTERN leaves out a file or folder of that name, as tar
// does: the pattern matched (NameMatches) from the start of the name and from the start
// of each of its parts, so that "*.tmp" leaves out every such file, "cache" every file
// or folder of that name and everything under it, "sub/old" that path wherever it lies.
bool Excludes(const std::string& pattern, const std::string& name);

// The entries that the NAME patterns of a command line select (list, test, extract,
// verify): every entry when none is given.
class TSelection {
public:
    // `given` as the platform gives them; a pattern that selects no entry of `entries` is
    // reported on the console, by its name.
    TSelection(const std::vector<std::string>& given, const std::vector<codec::TArchiveEntry>& entries,
               TConsole& console);
    bool Selects(const codec::TArchiveEntry& e) const { return Selects(e.name); }
    // `name` in the archive's code page.
    bool Selects(const std::string& name) const;
    bool Everything() const { return patterns_.empty(); }
    // A pattern selected nothing (and was reported).
    bool Unmatched() const { return unmatched_; }

private:
    std::vector<std::string> patterns_;  // in the archive's code page
    bool unmatched_ = false;
};

}  // namespace kirv
