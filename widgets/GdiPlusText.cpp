/*
 * Measures and places chart text with fixed em-based padding around Qt's font metrics.
 */
#include "widgets/GdiPlusText.h"

#include "platform/TextDraw.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace rtChartFramework {

double emPixels(const QFont& font)
{
    // A font sized in points reports pixelSize -1, so its pixel size is taken from the resolved
    // font instead.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

QSizeF MeasureString(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text) + emPixels(font) / 3.0, metrics.lineSpacing()};
}

void DrawString(QPainter& painter, const QString& text, const QPointF& point)
{
    platform::drawTextTopLeft(painter, point + QPointF(emPixels(painter.font()) / 6.0, 0), text);
}

} // namespace rtChartFramework
