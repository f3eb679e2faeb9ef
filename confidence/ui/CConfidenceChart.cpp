/*
 * Keeps a fixed-size chart of detection weights as an image guarded by m_picture: changes go
 * through change(), reads through read(), and paintEvent copies the image out. AddPoint takes the
 * next segment and dot from the chart maths and the current ChartState, draws them, scrolls left
 * by one step when asked, and redraws the base line. Painting uses dialog coordinates shifted onto
 * the image.
 */
#include "confidence/ui/CConfidenceChart.h"

#include "widgets/ImageScroll.h"

#include <QPainter>

namespace confidence {
namespace {

// Dialog coordinates on the image, pixel centres on whole coordinates.
void placePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // For example, dialog x 26 lands at image x 0.5, the centre of column 0, so one-pixel lines
    // stay sharp.
    painter.translate(-CConfidenceChart::kX + 0.5, -CConfidenceChart::kY + 0.5);
}

} // namespace

CConfidenceChart::CConfidenceChart(const QColor& background, QWidget* parent)
    : QWidget(parent),
      m_background(background),
      m_picture(this, pictureHandOver::filledImage(QSize(kWidth, kHeight), background))
{
    setGeometry(kX, kY, kWidth, kHeight);
    // The image fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picture.change([this](QImage& image) { drawBaseLine(image); });
}

CConfidenceChart::~CConfidenceChart() = default;

void CConfidenceChart::drawBaseLine(QImage& image) const
{
    QPainter painter(&image);
    placePainter(painter);
    painter.setPen(QPen(QColor::fromRgba(kBaseColour), 1.0));
    painter.drawLine(QPoint(Chart::kLeft, Chart::kBaseLineY), QPoint(Chart::kRight, Chart::kBaseLineY));
}

void CConfidenceChart::AddPoint(double weight)
{
    // State is read and advanced inside change, under the same guard that state() reads through.
    m_picture.change([&](QImage& image) {
        const ChartPoint point = confidence::AddPoint(m_state, weight);
        m_state = point.next;
        {
            QPainter painter(&image);
            placePainter(painter);
            painter.setPen(QPen(QColor::fromRgba(kLineColour), 1.0));
            painter.drawLine(point.lineFrom, point.lineTo);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(kLineColour));
            painter.drawEllipse(QRectF(point.dot));
        }
        if (point.scrolls)
            rtChartFramework::scrollLeft(image, image.rect(), Chart::kStep, m_background);
        // The base line is redrawn after the scroll, so the shift never leaves a gap in it.
        drawBaseLine(image);
    });
}

ChartState CConfidenceChart::state() const
{
    return m_picture.read([this](const QImage&) { return m_state; });
}

void CConfidenceChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_picture.paint(painter);
}

} // namespace confidence
