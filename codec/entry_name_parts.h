// The pieces of entry names that the rules of entry_names.h are made of, shared by the
// rules (entry_names.cpp) and FoldedTogether (folded_names.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// The part of the name that begins at `at`, up to the next separator (IsSeparator) or the
// name's end; `at` moves past that separator. From 0 while `at` is at most the name's size,
// the parts of a name, the empty ones too: "a\\b\\" is "a", "b" and "".
std::string_view NextPart(std::string_view name, std::size_t& at);
// The parts of a name, as NextPart gives them.
std::vector<std::string> Parts(const std::string& name);
// The part as Windows opens it: trailing dots and spaces are dropped.
std::string_view Trimmed(std::string_view part);
// Appends the part with its letters folded (FoldedNameByte).
void AppendFolded(std::string& out, std::string_view part);

}  // namespace codec
