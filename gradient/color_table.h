// The portable half of the gradient background: the user's colour scheme, the 256-entry
// colour table in fixed point, and the geometry of the bands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/registry.h"
#include "toolkit/color.h"

namespace gradient {

using runtime::RegistryFactory;
using toolkit::TColor;

enum class TGradDirection : std::uint8_t { gdUpDown = 0, gdLeftRight = 1 };

struct TRGBParts {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const TRGBParts&) const = default;
};

// 0x00BBGGRR from the low 8 bits of each part.
constexpr std::uint32_t PackRGB(const TRGBParts& p) {
    return (static_cast<std::uint32_t>(p.red) & 0xFF) | (static_cast<std::uint32_t>(p.green) & 0xFF) << 8 |
           (static_cast<std::uint32_t>(p.blue) & 0xFF) << 16;
}

// The registry value name under "Control Panel\Colors" of a system colour, or
// nullptr for a colour that is not resolved through the scheme.
const char* SchemeValueName(TColor color);

// The text stored under that name in "Control Panel\Colors", or an empty text.
std::string ReadSchemeColor(const RegistryFactory& registry, const std::string& valueName);

// Three decimal numbers separated by single blanks, as the colour scheme stores them.
TRGBParts ParseRGBText(const std::string& text);

// Red, green and blue of a colour; system colours through the scheme when it has them.
TRGBParts GetColorParts(TColor color, const RegistryFactory& registry);

using TColorTable = std::array<std::uint32_t, 256>;

// The colour of each band: entry 0 the first colour, entry 255 the last, the rest
// stepped in fixed point (scaled by 10000). Swap exchanges the two colours.
TColorTable MakeColorTable(TColor colorStart, TColor colorEnd, bool swap, const RegistryFactory& registry);

struct TBandRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TBandRect&) const = default;
};

// The rectangles of the 256 bands for a control of that size, each worked out when asked
// for (the gradient paints band by band, with no table of them on the stack).
class TBandRects {
public:
    TBandRects(int width, int height, TGradDirection direction);

    static constexpr std::size_t size() { return 256; }
    TBandRect operator[](std::size_t index) const;

private:
    int width_;
    int height_;
    bool leftRight_;
    float pitch_;
    int thickness_;
};

}  // namespace gradient
