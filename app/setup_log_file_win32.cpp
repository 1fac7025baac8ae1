// The ANSI code page's text as UTF-8, through UTF-16, as the system converts it.
#include <windows.h>

#include <vector>

#include "app/setup_log_file.h"

namespace app {

std::string AnsiToUtf8(const std::string& ansi) {
    // A byte of the code page is at most one UTF-16 unit (two bytes of a double-byte page
    // are one), and a UTF-16 unit at most three bytes of UTF-8: the buffers are made that
    // large at once. (A vector, not a wide string, which the program has no other use for,
    // nor an array of new[], which brings the library's errors of array sizes along.)
    const int size = static_cast<int>(ansi.size());
    std::vector<wchar_t> wide(ansi.size() + 1);
    const int wideSize = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), size);
    std::string utf8(3 * static_cast<std::size_t>(wideSize), '\0');
    utf8.resize(static_cast<std::size_t>(
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

}  // namespace app
