/*
 * Parses versions into four numbers, padded with zeros, so that they compare by value and not as
 * text: 2.9 is older than 2.10.
 */
#include "app/version_numbers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace app {

bool VersionNumbers(const std::string& version, unsigned (&numbers)[4]) {
    for (unsigned& n : numbers) n = 0;
    std::size_t at = version.find_first_of("0123456789");
    for (std::size_t part = 0; part < 4 && at < version.size(); ++part) {
        std::uint32_t n = 0;
        std::size_t digits = 0;
        for (; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at, ++digits) {
            n = n * 10 + static_cast<std::uint32_t>(version[at] - '0');
            // Checked at every digit, so n * 10 + 9 is at most 655359 and cannot wrap, however
            // long the run.
            if (n > 0xFFFF) return false;
        }
        // A dot with no digit after it ends the version: "2..5" gives 2.0.0.0.
        if (digits == 0) break;
        numbers[part] = n;
        if (at >= version.size() || version[at] != '.') break;
        ++at;
    }
    return true;
}

bool OlderVersion(const std::string& version, const std::string& installed) {
    unsigned ours[4], theirs[4];
    if (!VersionNumbers(version, ours) || !VersionNumbers(installed, theirs)) return false;
    return std::lexicographical_compare(std::begin(ours), std::end(ours), std::begin(theirs), std::end(theirs));
}

}  // namespace app
