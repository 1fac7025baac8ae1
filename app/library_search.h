// The library search of the setup programs, set first thing at start.
#pragma once

#include <windows.h>

namespace app {

// Libraries that the program or the system load from here on come from the system folder
// only: a setup runs from a download folder, and the uninstaller's copy from the
// temporary folder, where a planted DLL of a common name would otherwise be found first.
// The call exists from Windows 8 (and Windows 7 with its loader update); where it is
// missing, the current folder at least leaves the search.
inline void RestrictLibrarySearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    const auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryA("");
}

}  // namespace app
