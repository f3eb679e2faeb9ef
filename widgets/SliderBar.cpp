/*
 * Works out a slider capsule's four shapes from its rectangle and value, then paints them: white
 * wipes the old bar right of the new end, then green circles and a body draw the capsule.
 */
#include "widgets/SliderBar.h"

#include "widgets/Palette.h"

#include <QPainter>

namespace rtChartFramework {

SliderBarShapes sliderBarShapes(const platform::WinRect& bar, int value)
{
    const int h = bar.bottom - bar.top - 2;
    const int w = bar.right - bar.left - 2;
    const int r = h / 2;
    // The division comes before the multiplication, so W's remainder is dropped: W = 205 and v = 3
    // give d = 10 * 3 = 30.
    const int d = (w / 20) * value;
    SliderBarShapes shapes;
    shapes.erase = QRect(bar.left + d - r, bar.top - 2, w - d + h, h + 4);
    shapes.leftCap = QRect(bar.left, bar.top, h, h);
    shapes.rightCap = QRect(bar.left + d - h, bar.top, h, h);
    shapes.body = QRect(bar.left + r, bar.top, d - h, h);
    return shapes;
}

void DrawSliderBar(QPainter& painter, const platform::WinRect& bar, int value)
{
    const SliderBarShapes shapes = sliderBarShapes(bar, value);
    // The pen and brush are changed only between save() and restore(), so the caller's painter
    // settings come back afterwards.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kWhite));
    painter.drawRect(shapes.erase);
    painter.setBrush(QColor::fromRgba(kBarGreen));
    painter.drawEllipse(shapes.leftCap);
    painter.drawEllipse(shapes.rightCap);
    // For d up to H the body's width is zero or negative, e.g. d = 0 and H = 10 give -10, so it is
    // skipped and only the caps show.
    if (shapes.body.width() > 0)
        painter.drawRect(shapes.body);
    painter.restore();
}

} // namespace rtChartFramework
