/*
 * Draws the strip chart into a backing image held by NewestPicture. Every change runs inside
 * m_image.change, so the series colour and the previous point are read and written only under the
 * image's lock. AddValue first draws the segment and the dot. It then either advances the previous
 * point or scrolls the scroll rectangle one step left. Last, it redraws the three border rows and
 * the base line, so they stay whole over the new series and over the strip the scroll uncovers.
 * Reset clears the image and puts the start point back at the bottom left, and paint shows the
 * image only after a first Reset.
 */
#include "multianalyzer/ui/CHorizontalScrollChart.h"

#include "multianalyzer/ui/SlotColours.h"
#include "widgets/ImageScroll.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QRect imageRectOf(const QRect& chart)
{
    // The image starts 2 pixels left of and above the chart and is 16 pixels wider and 6 taller;
    // for 660, 21, 290, 30 that gives 658, 19, 306, 36.
    return QRect(chart.x() - 2, chart.y() - 2, chart.width() + 16, chart.height() + 6);
}

} // namespace

// m_scale is value units per pixel. With the range 0 to 2.5 over 34 pixels it is about 0.0735, so
// 1.25 lands 17 pixels above the bottom. The first segment starts one pixel in from the left, on
// the chart's last row.
CHorizontalScrollChart::CHorizontalScrollChart(const QRect& rect, float minimum, float maximum,
                                               nimbrel::ColorRef colour, Changed changed)
    : m_rect(rect),
      m_imageRect(imageRectOf(rect)),
      m_scrollRect(rect.x(), rect.y(), rect.width() + 14, rect.height() + 4),
      m_minimum(minimum),
      m_maximum(maximum),
      m_scale((maximum - minimum) / float(rect.height())),
      m_image(pictureHandOver::filledImage(imageRectOf(rect).size(), Qt::white), std::move(changed)),
      m_series(nimbrel::ui::fromColorRef(colour)),
      m_previous(rect.x() + 1, rect.y() + rect.height() - 1)
{
}

void CHorizontalScrollChart::beginPainting(QPainter& painter, QImage& image) const
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pixel centres on whole coordinates, as the chart's drawing library has them.
    painter.translate(0.5 - m_imageRect.x(), 0.5 - m_imageRect.y());
}

void CHorizontalScrollChart::AddValue(double value)
{
    // NaN fails every comparison, so std::clamp would not move it; it is mapped to the minimum
    // explicitly.
    const double clamped = std::isnan(value) ? double(m_minimum) : std::clamp(value, double(m_minimum), double(m_maximum));
    m_image.change([&](QImage& image) {
        // Each value is placed kStep to the right of the previous one, so from the start at x + 1
        // the first value lands at x + 11.
        const float x = float(m_previous.x()) + float(kStep);
        // For example, with y 50, height 34 and value 1.25, y = 84 - 17 = 67.
        const float y = float(m_rect.y() + m_rect.height()) - float(clamped) / m_scale;
        const QPointF current(x, y);
        {
            QPainter painter;
            beginPainting(painter, image);
            QPen series(m_series, 1.0);
            series.setCapStyle(Qt::FlatCap);
            painter.setPen(series);
            painter.drawLine(m_previous, current);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_series);
            // The 4 × 4 dot sits on the truncated point, with its square starting 2 pixels up and
            // to the left of it.
            painter.drawEllipse(QRectF(std::trunc(x) - 2, std::trunc(y) - 2, 4, 4));
        }
        m_previous.setY(y);
        // With x 100 and width 300 the threshold is 399. The 29th value lands at 391 and stays
        // there. The 30th lands at 401, the image scrolls 10 pixels left, and the previous point
        // is kept at 391. Every later value therefore lands at 401 and is scrolled to 391.
        if (x >= float(m_rect.x() + m_rect.width() - 1)) {
            m_previous.setX(x - float(kStep));
            // The scroll rectangle is held in window coordinates and is moved into image
            // coordinates by subtracting the image's top left.
            rtChartFramework::scrollLeft(image, m_scrollRect.translated(-m_imageRect.topLeft()), kStep, Qt::white);
        } else {
            m_previous.setX(x);
        }

        QPainter painter;
        beginPainting(painter, image);
        const int left = m_scrollRect.left();
        const int right = m_scrollRect.left() + m_scrollRect.width();
        const int top = m_scrollRect.top();
        const int bottom = m_scrollRect.top() + m_scrollRect.height();
        QPen border{QColor::fromRgba(kBorderColour), 1.0};
        border.setCapStyle(Qt::FlatCap);
        painter.setPen(border);
        for (int t : {top, top - 1, top - 2})
            painter.drawLine(QPointF(left, t), QPointF(right, t));
        QPen base{QColor::fromRgba(kBaseColour), 1.0};
        base.setCapStyle(Qt::FlatCap);
        painter.setPen(base);
        // bottom - 4 is the chart's bottom row, y + height.
        painter.drawLine(QPointF(left, bottom - 4), QPointF(right, bottom - 4));
    });
}

void CHorizontalScrollChart::SetColor(nimbrel::ColorRef colour)
{
    // Even a colour-only change goes through change, so it takes the same lock AddValue holds and
    // still triggers the change notice.
    m_image.change([&](QImage&) { m_series = nimbrel::ui::fromColorRef(colour); });
}

void CHorizontalScrollChart::Reset(nimbrel::ColorRef colour)
{
    // The flag is set outside the lock; only paint and wasReset read it, both on the
    // user-interface thread.
    m_wasReset = true;
    m_image.change([&](QImage& image) {
        image.fill(Qt::white);
        m_series = nimbrel::ui::fromColorRef(colour);
        m_previous = QPointF(m_rect.x() + 1, m_rect.y() + m_rect.height() - 1);
    });
}

void CHorizontalScrollChart::paint(QPainter& painter) const
{
    if (m_wasReset)
        m_image.paint(painter, m_imageRect.topLeft());
}
