// The strings of a version resource (RT_VERSION, VS_VERSIONINFO), read as outside input:
// the blocks' lengths are checked against the bytes and against their parent block.
#pragma once

#include <string>
#include <string_view>

namespace pe {

// The value of the first string named `key` (ProductVersion, CompanyName, ...) in the
// StringFileInfo of a version resource's bytes, with what is not ASCII as '?'; empty when
// there is none or the resource is damaged.
std::string VersionString(std::string_view resource, std::string_view key);

}  // namespace pe
