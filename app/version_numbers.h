// Version strings as numbers: the setup compares its product's version with the one an
// installed entry gives, and the build writes the numbers into the version resource
// (tools/setup_product). One reading for both.
#pragma once

#include <string>

namespace app {

// The four 16-bit numbers of a version string: its first run of up to four numbers
// joined by dots ("2.03" is 2.3.0.0, "4.1 beta 2" is 4.1.0.0, none is 0.0.0.0). False
// when a number is larger than 65535.
bool VersionNumbers(const std::string& version, unsigned (&numbers)[4]);

// Whether `version` is older than `installed`, number by number. A version either of
// which has a number larger than 65535 is never called older: nothing is known of it.
bool OlderVersion(const std::string& version, const std::string& installed);

}  // namespace app
