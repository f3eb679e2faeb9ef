#pragma once
// Text placed by its top-left corner, as the Windows drawing calls place it.
#include <QPointF>
#include <QString>

class QPainter;

namespace platform {

// Draws the text with the painter's font so that its top-left corner is at `topLeft`.
void drawTextTopLeft(QPainter& painter, const QPointF& topLeft, const QString& text);

} // namespace platform
