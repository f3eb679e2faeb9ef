/*
 * Converts point sizes to pixel sizes at a fixed 96 DPI, and places text by its top edge by adding
 * the font's ascent to the baseline that QPainter expects.
 */
#include "platform/TextDraw.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

QFont pointFont(const QString& family, double points)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    return font;
}

void drawTextTopLeft(QPainter& painter, const QPointF& topLeft, const QString& text)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

} // namespace platform
