/*
 * Turns a dialog type and button set into message box flags and a caption, then leaves showing the
 * box to the application object.
 */
#include "toolkit/dialogs.h"

#include <windows.h>

#include "toolkit/application.h"

namespace toolkit {

int MessageDlg(const char* text, TMsgDlgType type, TMsgDlgButtons buttons) {
    UINT flags = buttons == TMsgDlgButtons::mbYesNo ? MB_YESNO : MB_OK;
    const char* caption = "";
    switch (type) {
    case TMsgDlgType::mtWarning: flags |= MB_ICONWARNING; caption = "Warning"; break;
    case TMsgDlgType::mtError: flags |= MB_ICONERROR; caption = "Error"; break;
    case TMsgDlgType::mtInformation: flags |= MB_ICONINFORMATION; caption = "Information"; break;
    case TMsgDlgType::mtConfirmation: flags |= MB_ICONQUESTION; caption = "Confirm"; break;
    }
    // The result is passed on unconverted: TModalResult uses the Win32 button codes, so mrYes and
    // IDYES are both 6.
    return Application.ShowBox(text, caption, flags);
}

void ShowMessage(const char* text) { Application.ShowBox(text, Application.Title(), MB_OK); }

}  // namespace toolkit
