#include "app/copy_form.h"

#include "app/main_form.h"
#include "runtime/file_system.h"
#include "runtime/resources.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

namespace app {

TfrmCopy* frmCopy = nullptr;

bool AskYesNo(const std::string& text, TQuestionType type) {
    const auto dialogType =
        type == TQuestionType::Information ? toolkit::TMsgDlgType::mtInformation : toolkit::TMsgDlgType::mtConfirmation;
    return toolkit::MessageDlg(text, dialogType, toolkit::TMsgDlgButtons::mbYesNo) == toolkit::mrYes;
}

toolkit::TFormOptions TfrmCopy::Options() {
    toolkit::TFormOptions o;
    o.className = "TfrmCopy";
    o.width = layout::frmCopyClientWidth;
    o.height = layout::frmCopyClientHeight;
    o.clientSize = true;
    o.borderStyle = toolkit::TBorderStyle::bsNone;
    o.position = toolkit::TPosition::poScreenCenter;
    o.stayOnTop = true;
    o.font = toolkit::TFont{texts::kFontDialog, 13};
    return o;
}

TfrmCopy::TfrmCopy()
    : TForm(Options()),
      Codec1(runtime::PlatformFileSystem(), runtime::PlatformResources()),
      extraction_(Codec1, runtime::PlatformFileSystem(), *this) {
    const auto place = [this](toolkit::TControl& control, const TDesignRect& r) {
        control.SetBounds(Scale(r.left), Scale(r.top), Scale(r.width), Scale(r.height));
    };
    const toolkit::TFont bold{texts::kFontDialog, 13, true, false, gradient::clBlack};

    place(Panel3, layout::Panel3);
    Panel3.bevelOuter = toolkit::TBevelCut::bvRaised;
    Panel3.bevelInner = toolkit::TBevelCut::bvRaised;
    Panel3.bevelWidth = 1;
    place(Gauge1, layout::Gauge1);
    Gauge1.SetFont(ScaleFont(bold));
    Gauge1.SetProgress(0);
    place(Label1, layout::CopyLabel1);
    Label1.SetAutoSize(true);
    place(Label2, layout::CopyLabel2);
    Label2.SetAutoSize(false);
    Label2.SetFont(ScaleFont(bold));
    Label2.SetAlignment(DT_CENTER);
    Label2.SetCaption(texts::kExtractingFiles);
    place(btnCopyCancel, layout::btnCopyCancel);

    // The codec's settings as the dialog is designed: folders made as needed, a file that
    // cannot be created skipped, no key.
    Codec1.MakeDirectories = true;
    Codec1.ExceptionOnFileError = false;
    Codec1.Key = 0;
    Codec1.OnShowProgress = [this](std::int32_t& p) { Codec1ShowProgress(p); };
    btnCopyCancel.OnClick = [this](toolkit::TObject* s) { btnCopyCancelClick(s); };
}

bool TfrmCopy::ExtractFiles() { return extraction_.Run(DestDir, BackupWanted, FileCount, DestDirSlash); }

void TfrmCopy::Codec1ShowProgress(std::int32_t& PercentageDone) { extraction_.ShowProgress(PercentageDone); }

// Not modal and not the main window: closing only hides the dialog; the extraction goes on.
void TfrmCopy::btnCopyCancelClick(toolkit::TObject*) { Close(); }

void TfrmCopy::ShowEntryText(const std::string& text) { Label1.SetCaption(text); }

void TfrmCopy::ShowProgress(int value) { Gauge1.SetProgress(value); }

bool TfrmCopy::Ask(const std::string& text, TQuestionType type) { return AskYesNo(text, type); }

void TfrmCopy::ProcessMessages() { toolkit::Application.ProcessMessages(); }

bool TfrmCopy::QuitRequested() { return toolkit::Application.Terminated(); }

}  // namespace app
