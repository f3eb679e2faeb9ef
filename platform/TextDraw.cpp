#include "platform/TextDraw.h"

#include <QFontMetricsF>
#include <QPainter>

namespace platform {

void drawTextTopLeft(QPainter& painter, const QPointF& topLeft, const QString& text)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

} // namespace platform
