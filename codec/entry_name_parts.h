// The pieces of entry names that the rules of entry_names.h are made of, shared by the
// rules (entry_names.cpp) and FoldedTogether (folded_names.cpp).
#pragma once

#include <string>
#include <vector>

namespace codec {

// The parts of a name between its separators (IsSeparator), the empty ones too: "a\\b\\"
// is "a", "b" and "".
std::vector<std::string> Parts(const std::string& name);
// The part as Windows opens it: trailing dots and spaces are dropped.
std::string Trimmed(const std::string& part);
// Appends the part with its letters folded (FoldedNameByte).
void AppendFolded(std::string& out, const std::string& part);

}  // namespace codec
