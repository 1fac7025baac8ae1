// Modal message dialogs: a question or notice with a type (its icon and caption) and
// the buttons Yes and No or OK; and a plain message captioned with the application's title.
#pragma once

namespace toolkit {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum class TMsgDlgButtons { mbYesNo, mbOK };

// What a modal dialog was closed with.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Each opens as TApplication::ShowBox describes: above every window of the program, which
// take no input while it is open; Escape and the close box answer No to Yes and No.
//
// Shows the dialog, of the type's caption and icon, and returns the button pressed.
int MessageDlg(const char* text, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the text with an OK button, captioned with the application's title.
void ShowMessage(const char* text);

}  // namespace toolkit
