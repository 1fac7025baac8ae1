// Where a message box opens over a dialog that shows work going on (the progress dialog):
// beside it, so that the dialog stays in sight while the box asks. Portable, so it is
// tested natively.
#pragma once

namespace toolkit {

// A rectangle in screen pixels, right and bottom exclusive.
struct TScreenRect {
    int left, top, right, bottom;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    friend constexpr bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// The box (its size and where the system put it) moved below the dialog, `gap` pixels
// apart, or above it when the screen's work area has no room below; across, centred on
// the dialog and kept within the work area. Where neither above nor below has room, the
// box stays where it is.
constexpr TScreenRect BoxBeside(const TScreenRect& dialog, const TScreenRect& box, const TScreenRect& work, int gap) {
    const int width = box.Width(), height = box.Height();
    int left = dialog.left + (dialog.Width() - width) / 2;
    if (left + width > work.right) left = work.right - width;
    if (left < work.left) left = work.left;
    int top = dialog.bottom + gap;
    if (top + height > work.bottom) {
        top = dialog.top - gap - height;
        if (top < work.top) return box;
    }
    return TScreenRect{left, top, left + width, top + height};
}

}  // namespace toolkit
