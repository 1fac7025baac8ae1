// A library that holds an archive and announces any run of its code: when it is
// loaded as a program library, its entry point writes a marker file into the
// temporary folder. Opened as data only, it must never write it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        const DWORD n = ::GetTempPathA(MAX_PATH, path);
        if (n > 0 && n + 32 < MAX_PATH) {
            ::lstrcatA(path, "kirv_marker_dll_ran.txt");
            const HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                ::WriteFile(h, "ran", 3, &written, nullptr);
                ::CloseHandle(h);
            }
        }
    }
    return TRUE;
}
