// The installation sequence behind the destination panel's Continue button.
#include "app/main_form.h"

namespace app {

// Filled by the installation: folder check, backup question, extraction with the
// progress dialog, shortcut and README questions, completion. Until then it does nothing.
void TfrmMain::btnDirContinueClick(toolkit::TObject*) {}

}  // namespace app
