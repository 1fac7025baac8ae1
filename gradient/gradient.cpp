/*
 * Setters go through Changed, which rebuilds the colour table before painting; Paint only reads
 * that table and takes the band geometry from the current size, so a resize needs no rebuild.
 */
#include "gradient/gradient.h"

namespace gradient {

TGradient::TGradient(toolkit::TWinControl* parent, const char* name, RegistryFactory registry)
    : TGraphicControl(parent, name), registry_(registry ? std::move(registry) : runtime::UserRegistry()) {
    SetAlign(toolkit::TAlign::alClient);
    MakeColorTable();
}

// The qualifier is needed, as the member's own name hides the free function here.
void TGradient::MakeColorTable() { colorTable_ = gradient::MakeColorTable(colorStart_, colorEnd_, swap_, registry_); }

void TGradient::Changed() {
    MakeColorTable();
    PaintNow();
}

void TGradient::SetColorStart(TColor color) {
    colorStart_ = color;
    Changed();
}

void TGradient::SetColorEnd(TColor color) {
    colorEnd_ = color;
    Changed();
}

void TGradient::SetDirection(TGradDirection direction) {
    direction_ = direction;
    Changed();
}

void TGradient::SetSwap(bool swap) {
    swap_ = swap;
    Changed();
}

void TGradient::Paint(toolkit::TCanvas& canvas) {
    const TBandRects bands(Width(), Height(), direction_);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const TBandRect band = bands[i];
        canvas.SetBrushColor(colorTable_[i]);
        // Bands overlap and later ones win, so index order matters: at size 510 the pitch is 2 and
        // the thickness 3, so band 3, from 4, covers the end of band 2, 2 to 5.
        canvas.FillRect(band.left, band.top, band.right, band.bottom);
    }
}

LRESULT TGradient::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return TGraphicControl::Perform(message, wParam, lParam);
}

}  // namespace gradient
