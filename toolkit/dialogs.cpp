#include "toolkit/dialogs.h"

#include <windows.h>

#include "toolkit/application.h"

namespace toolkit {

namespace {

HWND DialogOwner() {
    HWND owner = ::GetActiveWindow();
    if (owner == nullptr && Application.MainForm() != nullptr) owner = Application.MainForm()->Handle();
    return owner;
}

}  // namespace

int MessageDlg(const char* text, TMsgDlgType type, TMsgDlgButtons buttons) {
    UINT flags = buttons == TMsgDlgButtons::mbYesNo ? MB_YESNO : MB_OK;
    const char* caption = "";
    switch (type) {
    case TMsgDlgType::mtWarning: flags |= MB_ICONWARNING; caption = "Warning"; break;
    case TMsgDlgType::mtError: flags |= MB_ICONERROR; caption = "Error"; break;
    case TMsgDlgType::mtInformation: flags |= MB_ICONINFORMATION; caption = "Information"; break;
    case TMsgDlgType::mtConfirmation: flags |= MB_ICONQUESTION; caption = "Confirm"; break;
    }
    return ::MessageBoxA(DialogOwner(), text, caption, flags | MB_APPLMODAL);
}

void ShowMessage(const char* text) {
    ::MessageBoxA(DialogOwner(), text, Application.Title(), MB_OK | MB_APPLMODAL);
}

}  // namespace toolkit
