#pragma once
// The six colours a slot can take: the window's buttons, the run's marks and lines, the
// strip charts and the statistics windows all read this one table.
#include <array>
#include <cstdint>

namespace nimbrel {

inline constexpr int kSlotCount = 6;

// A Windows COLORREF: 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef colorRef(int red, int green, int blue)
{
    return ColorRef(red & 0xFF) | ColorRef(green & 0xFF) << 8 | ColorRef(blue & 0xFF) << 16;
}
constexpr int redOf(ColorRef c) { return int(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return int(c >> 8 & 0xFF); }
constexpr int blueOf(ColorRef c) { return int(c >> 16 & 0xFF); }

struct SlotColour {
    const char* name;
    std::array<double, 4> drawing; // blue, green, red, fourth: the marks on the frame
    ColorRef display;              // the chart, the line's dot, the statistics disc
    int firstButton;               // the button that gives slot 0 this colour; slot k: + k
    int bitmap;                    // the button's 12 x 12 colour square
};

// Index = the slot's colour index; slot k starts with colour k.
inline constexpr std::array<SlotColour, kSlotCount> kColourTable = {{
    {"purple", {198, 96, 122, 0}, colorRef(122, 96, 198), 1086, 138},
    {"yellow", {8, 147, 158, 0}, colorRef(158, 147, 8), 1074, 140},
    {"magenta", {158, 8, 156, 0}, colorRef(156, 8, 158), 1068, 141},
    {"green", {8, 158, 18, 0}, colorRef(18, 158, 8), 1062, 136},
    {"red", {8, 27, 158, 0}, colorRef(158, 27, 8), 1056, 139},
    {"blue", {158, 82, 8, 0}, colorRef(8, 82, 158), 1050, 135},
}};

// The table's entry for a colour index; an index out of range gives the slot colours' first.
constexpr const SlotColour& slotColour(int index)
{
    return kColourTable[index >= 0 && index < kSlotCount ? std::size_t(index) : 0];
}

} // namespace nimbrel
