/*
 * Builds the single-needle meter. The constructors pick a scale and control id and size the window
 * from its width, and SetValue stores the value and asks for a repaint. paintEvent draws the ticks
 * and labels through drawMeterDial. It then maps the needle image onto the corners that
 * needleCorners derives from the geometry, the label offset and the needle angle.
 */
#include "widgets/CMeterChart.h"

#include "platform/ControlIds.h"
#include "widgets/GdiPlusText.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QTransform>

// Resources of a static library have to be pulled in by name.
static void initWidgetResources() { Q_INIT_RESOURCE(widgets); }

namespace rtChartFramework {

void drawMeterDial(QPainter& painter, const MeterGeometry& g, const MeterScale& scale, const QFont& font,
                   double firstRightInset)
{
    painter.setPen(QPen(QColor::fromRgba(kBlack), 1.0));
    for (const MeterTick& tick : meterTicks(g))
        painter.drawLine(tick.outer, tick.inner);

    painter.setFont(font);
    const QStringList left = meterLeftLabels(scale);
    for (int n = 0; n < left.size(); ++n)
        DrawString(painter, left[n], leftLabelPosition(g, n, MeasureString(font, left[n])));
    const QStringList right = meterRightLabels(scale);
    for (int n = 1; n <= right.size(); ++n)
        DrawString(painter, right[n - 1], rightLabelPosition(g, n, MeasureString(font, right[n - 1]), firstRightInset));
}

CMeterChart::CMeterChart(double minimum, double step, platform::WinRect& rect, QWidget* parent)
    : CMeterChart(MeterScale::fromMinimumAndStep(minimum, step), kId, rect, parent)
{
}

CMeterChart::CMeterChart(platform::WinRect& rect, QWidget* parent)
    : CMeterChart(MeterScale::percent(), kPercentId, rect, parent)
{
}

CMeterChart::CMeterChart(const MeterScale& scale, int id, platform::WinRect& rect, QWidget* parent)
    : QWidget(parent), m_scale(scale), m_needle(needleImage())
{
    // The height follows the width, and because rect is a reference the caller sees the new
    // bottom.
    rect.bottom = rect.top + meterHeightFor(rect.width());
    setGeometry(rect.toQRect());
    platform::setControlId(this, id);
    show();
}

CMeterChart::~CMeterChart() = default;

QImage CMeterChart::needleImage()
{
    // The library's resources are registered before the path is opened; an image that fails to
    // load is null, and paintEvent then draws the dial without a needle.
    initWidgetResources();
    return QImage(QStringLiteral(":/widgets/needle.png"));
}

bool CMeterChart::SetValue(double value)
{
    m_value = value;
    update();
    return true;
}

QFont CMeterChart::labelFont() const
{
    QFont font("Segoe UI");
    font.setPixelSize(std::max(meterGeometry(width()).fontPixels, 1));
    return font;
}

int CMeterChart::labelOffset(const QFont& font) const
{
    const QStringList right = meterRightLabels(m_scale);
    return labelOffsetFor(MeasureString(font, right.value(0)));
}

NeedleCorners CMeterChart::needleCorners() const
{
    const MeterGeometry g = meterGeometry(width());
    const int offset = labelOffset(labelFont());
    // Before the first SetValue, or when needleAngle gives no angle for the value, the needle
    // stays in its rest position.
    const std::optional<double> angle = m_value ? needleAngle(m_scale, *m_value) : std::nullopt;
    if (!angle)
        return restNeedle(g, offset);
    return needleAt(g, restNeedleBox(g, offset), *angle);
}

void CMeterChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kWhite));
    const MeterGeometry g = meterGeometry(width());
    if (g.radius <= 0 || g.fontPixels <= 0)
        return; // too small for a dial
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(0.5, 0.5); // pixel centres on whole coordinates

    drawMeterDial(painter, g, m_scale, labelFont());

    // The image rectangle mapped onto the parallelogram P0 (upper-left), P1, P2.
    const NeedleCorners c = needleCorners();
    if (m_needle.isNull())
        return;
    const QPointF across = c.p1 - c.p0, down = c.p2 - c.p0;
    // The first column scales the image width onto P0 to P1 and the second scales its height onto
    // P0 to P2, translated to P0; image (0, 0) lands on P0, (width, 0) on P1 and (0, height) on
    // P2.
    const QTransform place(across.x() / m_needle.width(), across.y() / m_needle.width(),
                           down.x() / m_needle.height(), down.y() / m_needle.height(), c.p0.x(), c.p0.y());
    painter.setTransform(place, true);
    painter.drawImage(QPointF(0, 0), m_needle);
}

} // namespace rtChartFramework
