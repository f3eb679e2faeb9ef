#pragma once
// Text placed by its top-left corner, as the Windows drawing calls place it.
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace platform {

// A font of the family at a size given in points at 96 DPI (the windows' fixed resolution),
// whatever the screen reports: 10 points are 13 pixels.
QFont pointFont(const QString& family, double points);

// Draws the text with the painter's font so that its top-left corner is at `topLeft`.
void drawTextTopLeft(QPainter& painter, const QPointF& topLeft, const QString& text);

} // namespace platform
