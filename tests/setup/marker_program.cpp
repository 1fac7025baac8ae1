// A program that announces that it ran: it writes a marker file beside itself, named as
// its own file followed by ".ran", and ends. Planted as notepad.exe beside the setup, it
// shows whether the setup (or anything it starts) ran it instead of the system's editor.
#include <windows.h>

int main() {
    char path[MAX_PATH + 8];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    ::lstrcatA(path, ".ran");
    const HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(h, "ran", 3, &written, nullptr);
    ::CloseHandle(h);
    return 0;
}
