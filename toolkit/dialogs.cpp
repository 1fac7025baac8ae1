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
    return ::MessageBoxA(Application.DialogOwner(), text, caption, flags | MB_APPLMODAL);
}

void ShowMessage(const char* text) {
    ::MessageBoxA(Application.DialogOwner(), text, Application.Title(), MB_OK | MB_APPLMODAL);
}

}  // namespace toolkit
