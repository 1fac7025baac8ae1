// The program block of setup.exe.
#include <windows.h>

#include "app/main_form.h"
#include "app/ole_session.h"
#include "toolkit/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const app::TOleSession ole;
    toolkit::Guarded(
        [] {
            toolkit::Application.Initialize();
            toolkit::Application.SetTitle("Setup");
            toolkit::Application.CreateForm(app::frmMain);
            toolkit::Application.Run();
            return 0;
        },
        0);
    return 0;
}
