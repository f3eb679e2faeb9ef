/*
 * Scrolls a rectangle of a 32-bit image left in place: each row's kept pixels are moved with
 * memmove, since source and destination overlap, then a painter fills the uncovered right strip.
 */
#include "widgets/ImageScroll.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace rtChartFramework {

void scrollLeft(QImage& image, const QRect& area, int dx, const QColor& fill)
{
    const QRect clipped = area.intersected(image.rect());
    if (dx <= 0 || clipped.isEmpty() || image.depth() != 32)
        return;
    const int kept = clipped.width() - dx;
    if (kept > 0) {
        const std::size_t keptBytes = std::size_t(kept) * 4;
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            uchar* row = image.scanLine(y) + std::size_t(clipped.left()) * 4;
            std::memmove(row, row + std::size_t(dx) * 4, keptBytes);
        }
    }
    // Example: a 100-wide area with dx 30 moves 70 columns and fills the right 30; dx 120 moves
    // none and fills all 100.
    const int fillWidth = std::min(dx, clipped.width());
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(clipped.right() + 1 - fillWidth, clipped.top(), fillWidth, clipped.height()), fill);
}

} // namespace rtChartFramework
