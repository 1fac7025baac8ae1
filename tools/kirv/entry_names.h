// Entry names as outside input: which names could reach outside the folder they are
// extracted into, and how to show any name safely on a terminal.
#pragma once

#include <string>

namespace kirv {

// Why a stored name would land outside the folder it is extracted into, or null when
// it stays inside. Both '/' and '\' count as separators.
const char* UnsafeNameReason(const std::string& name);

// The name with control bytes shown as \xNN, so that a name cannot steer the terminal.
std::string Printable(const std::string& name);

}  // namespace kirv
