#pragma once
// Text placed and measured the way the chart widgets' drawing library does it: the glyphs
// start 1/6 em right of the given point, whose y is the top of the line; a measured width is
// the advance plus 1/3 em and a measured height is the line spacing. Tooltips draw plain
// text and do not use this.
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace rtChartFramework {

// The font's em size in pixels.
double emPixels(const QFont& font);
QSizeF MeasureString(const QFont& font, const QString& text);
// Draws with the painter's font and pen.
void DrawString(QPainter& painter, const QString& text, const QPointF& point);

} // namespace rtChartFramework
