// A library that announces any run of its code: when it is loaded as a program
// library, its entry point writes a marker file. Opened as data only, it must never
// write it.
//
// Where the marker goes:
// - by default into the temporary folder, as kirv_marker_dll_ran.txt (the library that
//   also holds an archive, read as data by the codec);
// - built with KIRV_MARKER_BESIDE_ITSELF, beside the library, named as the library's
//   file followed by ".ran": copies planted under many names (version.dll, uxtheme.dll,
//   ...) then tell which of them were loaded.
#include <windows.h>

namespace {

void WriteMarker(const char* path) {
    const HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(h, "ran", 3, &written, nullptr);
    ::CloseHandle(h);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH + 8];
#ifdef KIRV_MARKER_BESIDE_ITSELF
    const DWORD n = ::GetModuleFileNameA(self, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        ::lstrcatA(path, ".ran");
        WriteMarker(path);
    }
#else
    static_cast<void>(self);
    const DWORD n = ::GetTempPathA(MAX_PATH, path);
    if (n > 0 && n + 32 < MAX_PATH) {
        ::lstrcatA(path, "kirv_marker_dll_ran.txt");
        WriteMarker(path);
    }
#endif
    return TRUE;
}
