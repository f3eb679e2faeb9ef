#pragma once
// Dialog units of "MS Shell Dlg" 8 at 96 DPI (base units 6 x 13) turned into pixels.
#include <QPoint>
#include <QRect>
#include <cmath>

namespace platform {

// x pixels = dlu * 6 / 4, y pixels = dlu * 13 / 8, rounded half away from zero.
inline int dluX(int dlu) { return static_cast<int>(std::lround(dlu * 6.0 / 4.0)); }
inline int dluY(int dlu) { return static_cast<int>(std::lround(dlu * 13.0 / 8.0)); }

// A control rectangle given by its dialog-unit position and size; each edge is mapped on
// its own, as the dialog manager does.
inline QRect dluRect(int x, int y, int width, int height)
{
    const int left = dluX(x), top = dluY(y);
    return QRect(left, top, dluX(x + width) - left, dluY(y + height) - top);
}

inline QSize dluSize(int width, int height) { return QSize(dluX(width), dluY(height)); }

} // namespace platform
