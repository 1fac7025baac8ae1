// Forms are laid out at 120 pixels per inch; on creation every position, size and
// font height is scaled to the screen's resolution. Portable, so it is tested natively.
#pragma once

namespace toolkit {

inline constexpr int kDesignPixelsPerInch = 120;

// A control's position and size as designed, relative to its parent's client area.
struct TDesignRect {
    int left, top, width, height;
};

// value * numerator / denominator rounded to the nearest integer, halves away from
// zero (the platform's MulDiv); 0 for a zero denominator.
constexpr int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) return 0;
    long long n = static_cast<long long>(value) * numerator;
    long long d = denominator;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const long long q = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
    return static_cast<int>(q);
}

// A length designed at 120 pixels per inch, on a screen of the given resolution.
constexpr int ScaleFromDesign(int designValue, int pixelsPerInch) {
    return MulDiv(designValue, pixelsPerInch, kDesignPixelsPerInch);
}

}  // namespace toolkit
