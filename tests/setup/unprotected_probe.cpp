// The control for the planted-files test: a program WITHOUT the setup's protection (no
// restricted library search) that does what careless programs do. Started from the
// folder where the marker libraries and the marker notepad.exe are planted, it loads
// every library lying beside it by its bare name, as a program or a system library
// that asks for "version.dll" would, and starts "notepad readme.txt" by bare name, as
// a program that trusts the search path would. The markers that appear then show
// which planted names this system really would load or run; a planted name that even
// this program does not pick up proves nothing about the setup.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::string folder(self, n);
    folder.erase(folder.find_last_of('\\') + 1);

    WIN32_FIND_DATAA data;
    const HANDLE find = ::FindFirstFileA((folder + "*.dll").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Left loaded until the program ends, as a program that uses a library does.
            // Whether the planted file's code ran, its marker tells (this system may
            // name its own library by the path that was searched).
            const HMODULE loaded = ::LoadLibraryA(data.cFileName);
            const std::string marker = folder + data.cFileName + ".ran";
            const bool ran = ::GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
            std::printf("%s: %s\n", data.cFileName,
                        ran ? "the planted library ran" : loaded != nullptr ? "the system's own" : "not loaded");
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    char commandLine[] = "notepad readme.txt";
    if (!::CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("notepad: not started\n");
        return 0;
    }
    // The planted editor ends at once; the system's would stay open, so wait a while only.
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    std::printf("notepad: started\n");
    return 0;
}
