#include "gradient/color_table.h"

#include <cstdint>

#include "gradient/errors.h"

namespace gradient {

const char* SchemeValueName(TColor color) {
    static constexpr const char* kNames[] = {
        "Background",   "ActiveTitle",    "InactiveTitle",     "Menu",          "Window",
        "WindowFrame",  "MenuText",       "WindowText",        "TitleText",     "ActiveBorder",
        "InactiveBorder", "AppWorkspace", "Highlight",         "HighlightText", "ButtonFace",
        "ButtonShadow", "GrayText",       "ButtonText",        "InactiveTitleText", "ButtonHilight",
        "ButtonDkShadow", "ButtonLight",  "InfoText",          "InfoWindow"};
    if (color <= toolkit::clSystemColor || color > (toolkit::clSystemColor | 24)) return nullptr;
    return kNames[(color & 0xFF) - 1];
}

std::string ReadSchemeColor(const RegistryFactory& registry, const std::string& valueName) {
    const std::unique_ptr<runtime::IRegistry> reg = registry();
    reg->OpenKey("Control Panel\\Colors");  // a missing key leaves nothing open: the read gives ""
    return reg->ReadString(valueName);
}

TRGBParts ParseRGBText(const std::string& text) {
    std::size_t position = 0;
    // The number from the position up to the next blank or the end (an empty one is 0);
    // the blank is taken too. Every character of a number is a decimal digit. A number
    // past 32 bits wraps around (a colour keeps only its low 8 bits, which stay right).
    const auto nextNumber = [&] {
        std::uint32_t value = 0;
        for (; position < text.size() && text[position] != ' '; ++position) {
            const char c = text[position];
            if (c < '0' || c > '9') throw EConvertError(std::string(1, c));
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (position < text.size()) ++position;
        return static_cast<int>(value);
    };
    TRGBParts parts;
    parts.red = nextNumber();
    parts.green = nextNumber();
    parts.blue = nextNumber();
    return parts;
}

TRGBParts GetColorParts(TColor color, const RegistryFactory& registry) {
    if (const char* name = SchemeValueName(color)) {
        const std::string text = ReadSchemeColor(registry, name);
        if (!text.empty()) return ParseRGBText(text);
    }
    return {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF), static_cast<int>(color >> 16 & 0xFF)};
}

namespace {

// The nearest integer to (a - b) * 10000 / 255; the quotient is never halfway.
int RoundedStep(int a, int b) {
    const int n = (a - b) * 10000;
    return n >= 0 ? (2 * n + 255) / 510 : -((-2 * n + 255) / 510);
}

}  // namespace

TColorTable MakeColorTable(TColor colorStart, TColor colorEnd, bool swap, const RegistryFactory& registry) {
    // Both colours are resolved before anything is computed, the end colour first.
    const TRGBParts endParts = GetColorParts(colorEnd, registry);
    const TRGBParts startParts = GetColorParts(colorStart, registry);
    const std::uint32_t start = PackRGB(startParts);
    const std::uint32_t end = PackRGB(endParts);
    const std::uint32_t first = swap ? end : start;
    const std::uint32_t last = swap ? start : end;

    // Parts of 0 to 255 scaled by 10000, and steps of at most that: all within an int.
    int step[3];
    int accumulator[3];
    for (int c = 0; c < 3; ++c) {
        const int a = static_cast<int>(first >> (8 * c) & 0xFF);
        const int b = static_cast<int>(last >> (8 * c) & 0xFF);
        step[c] = RoundedStep(a, b);
        accumulator[c] = a * 10000;
    }

    TColorTable table{};
    table[0] = first;
    for (std::size_t i = 1; i <= 254; ++i) {
        std::uint32_t entry = 0;
        for (int c = 0; c < 3; ++c) {
            accumulator[c] -= step[c];
            entry |= static_cast<std::uint32_t>(accumulator[c] / 10000) << (8 * c);
        }
        table[i] = entry;
    }
    table[255] = last;
    return table;
}

TBandRects::TBandRects(int width, int height, TGradDirection direction)
    : width_(width), height_(height), leftRight_(direction == TGradDirection::gdLeftRight) {
    const int size = leftRight_ ? width : height;
    // The band pitch is kept in single precision; each start is the whole part of
    // (i - 1) * pitch, computed exactly from that single value.
    pitch_ = static_cast<float>(static_cast<double>(size) * (1.0 / 255.0));
    thickness_ = static_cast<int>(pitch_) + 1;
}

TBandRect TBandRects::operator[](std::size_t index) const {
    const int position =
        index == 0 ? 0 : static_cast<int>(static_cast<double>(index - 1) * static_cast<double>(pitch_));
    return leftRight_ ? TBandRect{position, 0, position + thickness_, height_}
                      : TBandRect{0, position, width_, position + thickness_};
}

}  // namespace gradient
