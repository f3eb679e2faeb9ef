#pragma once
// The chart widgets' colours: the 16-colour series palette (series i in colour i) and the
// few fixed colours of the standard drawing set. Qt needs no brush or pen objects for them.
#include <QColor>
#include <QRgb>
#include <array>

namespace rtChartFramework {

inline constexpr std::array<QRgb, 16> kSeriesPalette = {
    0xFF8C4796, 0xFFDD7788, 0xFFF5C700, 0xFF667799, 0xFF7A9460, 0xFFDD9977, 0xFF665566, 0xFFF08080,
    0xFFDAA520, 0xFFBDB76B, 0xFF9ACD32, 0xFF66CDAA, 0xFF5F9EA0, 0xFFF5DEB3, 0xFF4169E1, 0xFFF2E090,
};

inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kGreen = 0xFF00FF00;
inline constexpr QRgb kBlue = 0xFF0000FF;
// The progress bar's fill.
inline constexpr QRgb kBarGreen = 0xFF00C400;

// Series colour i; indices beyond the palette wrap around.
inline QColor seriesColour(int series)
{
    return QColor::fromRgba(kSeriesPalette[static_cast<unsigned>(series) % kSeriesPalette.size()]);
}

} // namespace rtChartFramework
