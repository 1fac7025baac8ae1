// The ANSI code page's text as UTF-8, through UTF-16, as the system converts it.
#include <windows.h>

#include <memory>

#include "app/setup_log_file.h"

namespace app {

std::string AnsiToUtf8(const std::string& ansi) {
    if (ansi.empty()) return {};
    const int size = static_cast<int>(ansi.size());
    const int wideSize = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    if (wideSize <= 0) return ansi;
    // (A plain array, not a wide string: the program has no other use for one.)
    const std::unique_ptr<wchar_t[]> wide(new wchar_t[static_cast<std::size_t>(wideSize)]);
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.get(), wideSize);
    const int utf8Size = ::WideCharToMultiByte(CP_UTF8, 0, wide.get(), wideSize, nullptr, 0, nullptr, nullptr);
    if (utf8Size <= 0) return ansi;
    std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.get(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
    return utf8;
}

}  // namespace app
