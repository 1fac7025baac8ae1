// The program block of setup.exe.
#include <windows.h>

#include "app/main_form.h"
#include "app/ole_session.h"
#include "runtime/resources.h"
#include "toolkit/application.h"

namespace {

// Libraries that the program or the system load from here on come from the system folder
// only: a setup runs from a download folder, where a planted DLL of a common name would
// otherwise be found first. The call exists from Windows 8 (and Windows 7 with its
// loader update); where it is missing, the current folder at least leaves the search.
void RestrictLibrarySearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    const auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryA("");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    const app::TOleSession ole;
    toolkit::Guarded(
        [] {
            app::Product.Read(runtime::PlatformResources());
            toolkit::Application.Initialize();
            toolkit::Application.SetTitle("Setup");
            toolkit::Application.CreateForm(app::frmMain);
            toolkit::Application.Run();
            return 0;
        },
        0);
    return 0;
}
