#include "app/progress_form.h"

namespace app {

namespace {

constexpr toolkit::TFont kBoldFont{texts::kFontDialog, 13, true, false, toolkit::clBlack};

toolkit::TFormOptions Options(const char* className, const toolkit::TForm* owner) {
    return toolkit::TFormOptions{
        .className = className,
        .owner = owner,
        .width = layout::frmCopyClientWidth,
        .height = layout::frmCopyClientHeight,
        .clientSize = true,
        .borderStyle = toolkit::TBorderStyle::bsNone,
        .position = toolkit::TPosition::poScreenCenter,
        .stayOnTop = true,
        .font = {texts::kFontDialog, 13},
    };
}

}  // namespace

TProgressForm::TProgressForm(const char* className, const char* heading, const toolkit::TForm* owner)
    : TForm(Options(className, owner)) {
    Place(Panel3, layout::Panel3);
    Panel3.bevelOuter = toolkit::TBevelCut::bvRaised;
    Panel3.bevelInner = toolkit::TBevelCut::bvRaised;
    Panel3.bevelWidth = 1;
    Place(Gauge1, layout::Gauge1);
    Gauge1.SetFont(ScaleFont(kBoldFont));
    Place(Label1, layout::CopyLabel1);
    Label1.SetAutoSize(true);
    Place(Label2, layout::CopyLabel2);
    Label2.SetAutoSize(false);
    Label2.SetFont(ScaleFont(kBoldFont));
    Label2.SetAlignment(DT_CENTER);
    Label2.SetCaption(heading);
    Place(btnCopyCancel, layout::btnCopyCancel);
}

}  // namespace app
