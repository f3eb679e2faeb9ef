/*
 * Keeps the gauge as one persistent image inside a NewestPicture. The constructor fills that image
 * white and draws the dial into it once. Each SetValue paints a band polygon in the series colour
 * and then an erase polygon in white into the same image. paintEvent only copies the picture to
 * the window, so earlier bands stay visible across repaints.
 */
#include "widgets/CMultiMeterChart.h"

#include "platform/ControlIds.h"
#include "widgets/CMeterChart.h"
#include "widgets/Palette.h"

#include <QPainter>

namespace rtChartFramework {

CMultiMeterChart::CMultiMeterChart(const QPoint& anchor, QWidget* parent)
    : QWidget(parent),
      m_picture(this, pictureHandOver::filledImage(QSize(MultiMeter::kWidth, MultiMeter::kHeight), QColor::fromRgba(kWhite)))
{
    // The band geometry of each series is fetched once here and reused by every SetValue for that
    // series.
    for (int series = 0; series < MultiMeter::kSeriesCount; ++series)
        m_bands[std::size_t(series)] = *multiMeterBand(series);
    // The anchor is the bottom centre, so the window starts half its width to the left and its
    // full height above it.
    setGeometry(anchor.x() - MultiMeter::kWidth / 2, anchor.y() - MultiMeter::kHeight, MultiMeter::kWidth,
                MultiMeter::kHeight);
    platform::setControlId(this, kId);
    // The picture covers the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    drawScale();
    show();
}

CMultiMeterChart::~CMultiMeterChart() = default;

QFont CMultiMeterChart::labelFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(multiMeterDial().fontPixels);
    return font;
}

void CMultiMeterChart::drawScale()
{
    m_picture.change([](QImage& image) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0.5, 0.5); // pixel centres on whole coordinates
        drawMeterDial(painter, multiMeterDial(), multiMeterLabels(), labelFont(), kFirstRightLabelInset);
    });
}

int CMultiMeterChart::SetValue(int series, double value)
{
    const std::optional<double> angle = multiMeterAngle(value);
    // A series outside 0 to kSeriesCount - 1, or a value that multiMeterAngle gives no angle for,
    // returns 0 before anything is drawn.
    if (series < 0 || series >= MultiMeter::kSeriesCount || !angle)
        return 0;
    const MultiMeterPolygons polygons = multiMeterPolygons(m_bands[std::size_t(series)], *angle);
    m_picture.change([&](QImage& image) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0.5, 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(seriesColour(series));
        painter.drawPolygon(polygons.band, Qt::OddEvenFill);
        painter.setBrush(QColor::fromRgba(kWhite));
        painter.drawPolygon(polygons.erase, Qt::OddEvenFill);
    });
    return 1;
}

void CMultiMeterChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_picture.paint(painter);
}

} // namespace rtChartFramework
