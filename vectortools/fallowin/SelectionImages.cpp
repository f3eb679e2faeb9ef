/*
 * Draws a row's selection image: a white 26 x 25 pixmap with an antialiased 2-pixel black circle,
 * plus a round-capped check mark inside the circle when selected.
 */
#include "vectortools/fallowin/SelectionImages.h"

#include <QPainter>
#include <QPainterPath>

namespace fallowin {

QPixmap selectionImage(bool selected)
{
    QPixmap image(26, 25);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    // The circle is 19 pixels wide and its centre lands at (13, 12.5), the middle of the 26 x 25
    // image.
    painter.drawEllipse(QRectF(3.5, 3, 19, 19));
    if (selected) {
        QPainterPath check;
        check.moveTo(8, 12.5);
        check.lineTo(11.5, 16.5);
        check.lineTo(18.5, 8);
        painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    }
    return image;
}

} // namespace fallowin
