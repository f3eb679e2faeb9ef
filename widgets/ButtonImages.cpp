/*
 * Paints the Start and Stop pixmaps: one helper draws an antialiased disc of the given colour on a
 * transparent square and puts a white plus or cross over it.
 */
#include "widgets/ButtonImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace widgets {
namespace {

QPixmap discWithMark(const QColor& disc, bool cross)
{
    QImage image(kButtonImageSize, kButtonImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double c = kButtonImageSize / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    // The radius is half a pixel short of half the size, so the smoothed edge stays inside the
    // image.
    painter.drawEllipse(QPointF(c, c), c - 0.5, c - 0.5);

    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    // The cross arm is 4.2 / sqrt(2) + 0.6, about 3.57, so each diagonal is about 5.05 long from
    // the centre, against 4.2 for the plus.
    const double arm = cross ? 4.2 / std::sqrt(2.0) + 0.6 : 4.2;
    if (cross) {
        painter.drawLine(QPointF(c - arm, c - arm), QPointF(c + arm, c + arm));
        painter.drawLine(QPointF(c - arm, c + arm), QPointF(c + arm, c - arm));
    } else {
        painter.drawLine(QPointF(c - arm, c), QPointF(c + arm, c));
        painter.drawLine(QPointF(c, c - arm), QPointF(c, c + arm));
    }
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap startButtonImage() { return discWithMark(QColor(36, 160, 60), false); }
QPixmap stopButtonImage() { return discWithMark(QColor(205, 40, 40), true); }

} // namespace widgets
