/*
 * Shows the extraction on a dialog: the form owns the codec and the TExtraction that drives it,
 * and TView passes the extraction's texts, bar values and questions on to the form and the log.
 * The codec's progress comes back through Codec1ShowProgress into the same TExtraction. SetupLog
 * must be set before the form is built, since the constructor dereferences it.
 */
#include "app/copy_form.h"

#include "app/main_form.h"
#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "runtime/resources.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

TfrmCopy* frmCopy = nullptr;

bool AskYesNo(const char* text, TQuestionType type) {
    const auto dialogType =
        type == TQuestionType::Information ? toolkit::TMsgDlgType::mtInformation : toolkit::TMsgDlgType::mtConfirmation;
    return toolkit::MessageDlg(text, dialogType, toolkit::TMsgDlgButtons::mbYesNo) == toolkit::mrYes;
}

TfrmCopy::TfrmCopy()
    : TProgressForm("TfrmCopy", texts::kExtractingFiles, frmMain),
      Codec1(runtime::PlatformFileSystem(), runtime::PlatformResources()),
      extraction_(Codec1, runtime::PlatformFileSystem(), view_, Product, &InstallRecord, *SetupLog) {
    // The codec's settings as the dialog is designed: folders made as needed, a file that
    // cannot be created skipped, no key.
    Codec1.MakeDirectories = true;
    Codec1.ExceptionOnFileError = false;
    Codec1.Key = 0;
    Codec1.OnShowProgress = runtime::Bind<&TfrmCopy::Codec1ShowProgress>(this);
    btnCopyCancel.OnClick = toolkit::Bind<&TfrmCopy::btnCopyCancelClick>(this);
}

bool TfrmCopy::ExtractFiles() {
    // A fresh record has no folder until BeginRecord sets it; SaveInstallation takes an empty
    // folder to mean that the extraction did not begin.
    InstallRecord = NewInstallRecord(Product);
    return extraction_.Run(DestDir, BackupWanted, FileCount, DestDirSlash);
}

void TfrmCopy::Codec1ShowProgress(std::int32_t& PercentageDone) { extraction_.ShowProgress(PercentageDone); }

// Not modal and not the main window: closing only hides the dialog; the extraction goes on.
void TfrmCopy::btnCopyCancelClick(toolkit::TObject*) { Close(); }

void TfrmCopy::TView::ShowEntryText(const std::string& text) { form_.Label1.SetCaption(text.c_str()); }

void TfrmCopy::TView::ShowProgress(int value) { form_.Gauge1.SetProgress(value); }

bool TfrmCopy::TView::Ask(const char* text, TQuestionType type) {
    const bool yes = AskYesNo(text, type);
    // Logged here because the extraction itself logs what it did with a file, not the question.
    SetupLog->Line(AnswerLine(text, yes));
    return yes;
}

void TfrmCopy::TView::ProcessMessages() { toolkit::Application.ProcessMessages(); }

// The 32-bit count wraps after about 49 days; TScreenPace subtracts unsigned values, so its
// interval stays right across the wrap.
std::uint32_t TfrmCopy::TView::Milliseconds() { return runtime::TickCount(); }

bool TfrmCopy::TView::QuitRequested() { return toolkit::Application.Terminated(); }

}  // namespace app
