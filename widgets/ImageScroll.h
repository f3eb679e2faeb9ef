#pragma once
// The strip charts' scroll: an area of a backing image moved left, the uncovered strip filled.
#include <QColor>
#include <QImage>
#include <QRect>

namespace rtChartFramework {

// Moves the pixels of `area` `dx` pixels to the left: its leftmost dx columns drop out and
// the dx columns at its right are filled with `fill`. Pixels outside the area stay as they
// are; the area is clipped to the image. dx of the area's width or more fills it all; dx of
// 0 or less changes nothing. Works on every 32-bit image format.
void scrollLeft(QImage& image, const QRect& area, int dx, const QColor& fill);

} // namespace rtChartFramework
