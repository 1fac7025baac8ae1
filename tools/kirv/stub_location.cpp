#include "tools/kirv/stub_location.h"

#include "tools/kirv/platform.h"

namespace kirv {

namespace {

bool IsFile(const std::string& path) { return platform::Inspect(path).kind == platform::PathKind::File; }

// The last separator of `path` before `end`; Windows takes either separator, though the
// path it gives itself has backslashes.
std::size_t LastSeparator(const std::string& path, std::size_t end) {
    if (end == 0) return std::string::npos;
    return platform::kSeparator == '/' ? path.rfind('/', end - 1) : path.find_last_of("\\/", end - 1);
}

}  // namespace

std::string InstalledStubFor(const std::string& executable) {
    const std::size_t cut = LastSeparator(executable, executable.size());
    if (cut == std::string::npos) return {};
    // "<prefix>/bin/kirv": "<prefix>/" is the folder above bin, said without "..";
    // above a root, ".", ".." or an empty part, the parent is said with "..".
    const std::string folder = executable.substr(0, cut + 1);
    const std::size_t above = LastSeparator(executable, cut);
    const std::string last = executable.substr(above == std::string::npos ? 0 : above + 1,
                                               cut - (above == std::string::npos ? 0 : above + 1));
    const char s = platform::kSeparator;
    const std::string prefix = above != std::string::npos && !last.empty() && last != "." && last != ".."
                                   ? executable.substr(0, above + 1)
                                   : folder + ".." + s;
    const std::string candidates[] = {
        prefix + "share" + s + "kirv" + s + kStubName,
        folder + kStubName,
    };
    for (const std::string& candidate : candidates)
        if (IsFile(candidate)) return candidate;
    return {};
}

std::string InstalledStub() {
    const std::string executable = platform::ExecutablePath();
    return executable.empty() ? std::string() : InstalledStubFor(executable);
}

}  // namespace kirv
