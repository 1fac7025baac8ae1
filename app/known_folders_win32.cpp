// The known folders of app/known_folders.h on the system: SHGetFolderPathA, which a 32-bit
// program asks for its own Program Files folder. Shell32 is no import of the setup's:
// the loader would look for it, and for the libraries it needs, beside the setup first
// (a download folder). It is loaded here by its full path in the system folder, the
// libraries it needs looked for there too.
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "app/known_folders.h"
#include "runtime/win32/handle.h"

namespace app {

namespace {

class TSystemKnownFolders final : public IKnownFolders {
public:
    std::string Path(TKnownFolder folder) override {
        static constexpr char kShell[] = "\\shell32.dll";
        char path[MAX_PATH + sizeof kShell] = {};
        const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return {};
        std::memcpy(path + length, kShell, sizeof kShell);
        const runtime::win32::ModuleHandle shell(::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!shell) return {};
        using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
        const auto get = reinterpret_cast<GetFolderPath>(
            reinterpret_cast<void*>(::GetProcAddress(shell.Get(), "SHGetFolderPathA")));
        const int csidl = folder == TKnownFolder::ProgramFiles ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA;
        if (get == nullptr || FAILED(get(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
        return path;
    }
};

}  // namespace

IKnownFolders& SystemKnownFolders() {
    static TSystemKnownFolders folders;
    return folders;
}

}  // namespace app
