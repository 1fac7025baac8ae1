// TGradient: a windowless control that fills its parent's whole client area with a
// two-colour gradient drawn as 256 solid bands. End colours may name system colours,
// which are read from the user's colour scheme in the registry.
#pragma once

#include <windows.h>

#include "gradient/color_table.h"
#include "toolkit/controls.h"

namespace gradient {

class TGradient final : public toolkit::TGraphicControl {
public:
    // Aligned to the parent's client area; black to blue, top to bottom. Builds the
    // colour table and does not paint. The registry source defaults to the user's.
    TGradient(toolkit::TWinControl* parent, const char* name, RegistryFactory registry = {});

    TColor ColorStart() const { return colorStart_; }
    TColor ColorEnd() const { return colorEnd_; }
    TGradDirection Direction() const { return direction_; }
    bool Swap() const { return swap_; }
    // Each setter stores the value, rebuilds the table and paints at once.
    void SetColorStart(TColor color);
    void SetColorEnd(TColor color);
    void SetDirection(TGradDirection direction);
    void SetSwap(bool swap);

    const TColorTable& ColorTable() const { return colorTable_; }
    void MakeColorTable();

    void Paint(toolkit::TCanvas& canvas) override;
    // The erase-background message answers 1: the bands cover everything.
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Changed();

    TColor colorStart_ = toolkit::clBlack;
    TColor colorEnd_ = toolkit::clBlue;
    TGradDirection direction_ = TGradDirection::gdUpDown;
    bool swap_ = false;
    TColorTable colorTable_{};
    RegistryFactory registry_;
};

}  // namespace gradient
