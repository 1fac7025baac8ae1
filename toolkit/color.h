// Colour values of the toolkit's controls and of the gradient: 0x00BBGGRR, or
// 0x80000000 plus the index of a system colour (the system's COLOR_ numbers), which
// is looked up when the colour is used. Portable, so the gradient's colour table is
// tested natively.
#pragma once

#include <cstdint>

namespace toolkit {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

}  // namespace toolkit
