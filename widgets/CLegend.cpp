/*
 * Lays out and paints the legend. legendLayout turns measured text widths into marker and text
 * positions. paintEvent measures each shown name, asks for that layout, and then draws each marker
 * in its series colour followed by its text in black. Only the first kCapacity names are kept, and
 * at most m_count of them are drawn.
 */
#include "widgets/CLegend.h"

#include "platform/ControlIds.h"
#include "widgets/GdiPlusText.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <algorithm>

namespace rtChartFramework {

std::vector<LegendPlace> legendLayout(int orientation, const std::vector<double>& textWidths)
{
    std::vector<LegendPlace> places;
    places.reserve(textWidths.size());
    double x = 0;
    for (size_t i = 0; i < textWidths.size(); ++i) {
        if (orientation == CLegend::kVertical) {
            const double y = 17.0 * static_cast<double>(i);
            // For the vertical layout, entry i sits at y = 17 i, with its text 10 pixels right and
            // one pixel higher; entry 2 has its marker at (0, 34) and its text at (10, 33).
            places.push_back({{0, y}, {10, y - 1}});
        } else {
            places.push_back({{x, 0}, {x + 8, -2}});
            // For a row, the text starts 8 right of its marker and 2 higher, and the next entry
            // moves by the truncated width + 14; widths 30.7 and 20 put the markers at x 0 and 44.
            x += static_cast<int>(textWidths[i]) + 14;
        }
    }
    return places;
}

CLegend::CLegend(const platform::WinRect& rect, const QStringList& names, QWidget* parent)
    : QWidget(parent), m_names(names.mid(0, kCapacity))
{
    setGeometry(rect.toQRect());
    platform::setControlId(this, kId);
    show();
}

CLegend::~CLegend() = default;

QFont CLegend::textFont() const
{
    QFont font("Segoe UI");
    font.setPixelSize(m_fontSize);
    return font;
}

void CLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kWhite));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5); // pixel centres on whole coordinates
    const QFont font = textFont();
    painter.setFont(font);

    const int shown = std::min<int>(m_count, static_cast<int>(m_names.size()));
    std::vector<double> widths;
    for (int i = 0; i < shown; ++i)
        widths.push_back(MeasureString(font, entryText(m_names[i])).width());
    const std::vector<LegendPlace> places = legendLayout(m_orientation, widths);
    for (int i = 0; i < shown; ++i) {
        const QRectF marker(places[i].marker, QSizeF(10, 10));
        painter.setPen(Qt::NoPen);
        painter.setBrush(seriesColour(i));
        if (m_marker == kCircle)
            painter.drawEllipse(marker);
        else
            painter.drawRect(marker);
        painter.setPen(QColor::fromRgba(kBlack));
        DrawString(painter, entryText(m_names[i]), places[i].text);
    }
}

} // namespace rtChartFramework
