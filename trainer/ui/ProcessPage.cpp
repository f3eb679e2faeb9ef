/*
 * Shows a run's progress: the output lines, a chart of acceptance ratios, the stage, its times and
 * a sliding activity bar. Each setter stores its value and invalidates only the rectangle where
 * paintEvent draws that value. Every paint therefore rebuilds the page from stored state.
 * StartActivityBar runs a 10 ms timer whose ticks step the bar, and the bar is drawn only after
 * the first tick.
 */
#include "trainer/ui/ProcessPage.h"

#include "platform/Controls.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "trainer/core/ToolOutputReader.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace trainer {
// Moves one pixel per call between 322 and 420. At 420 a call only flips the direction, and at 322
// a call only flips it back. A full round trip from 322 therefore takes 98 + 1 + 98 + 1 = 198
// calls.
ActivityBarState stepActivityBar(ActivityBarState s)
{
    if (s.movingRight) {
        if (s.x < 420)
            ++s.x;
        else
            s.movingRight = false;
    } else {
        if (s.x < 323)
            s.movingRight = true;
        else
            --s.x;
    }
    return s;
}
} // namespace trainer

namespace {
// Used as each row's width hint, so the horizontal scroll bar covers 2048 pixels whatever the line
// lengths.
constexpr int kListWidthExtent = 2048; // the list scrolls sideways this far
const QColor kLineColour = QColor::fromRgba(0xFF8C4796);
const QColor kTopLineColour = QColor::fromRgba(0xFFFF0000);

// The activity bar: a short bar that fades in and out, drawn for this project.
QImage makeBarImage()
{
    QImage image(60, 6, QImage::Format_RGB32);
    for (int x = 0; x < 60; ++x) {
        // Over the 60 columns t runs from about 0.017 at x 0 and 59 to about 0.983 at x 29 and 30.
        // The middle is therefore darkest and the ends nearly white.
        const double t = 1.0 - std::abs(x - 29.5) / 30.0; // 0 at the ends, 1 in the middle
        const QColor c = QColor::fromRgbF(1.0 - 0.45 * t, 1.0 - 0.72 * t, 1.0 - 0.41 * t);
        for (int y = 0; y < 6; ++y)
            image.setPixelColor(x, y, (y == 0 || y == 5) ? c.lighter(110) : c);
    }
    return image;
}
} // namespace

CProcess::CProcess(QWidget* parent) : CTrainerPage(parent), m_barImage(makeBarImage())
{
    // Placed for real once the page has its size (see resizeEvent).
    m_list = platform::placeControl(new QListWidget(this), 1036, QRect(10, 100, 0, 0));
    m_list->setFont(pageFont());
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setWordWrap(false);

    // Each tick calls OnTimer, which moves the bar one pixel.
    m_activityTimer.setInterval(10);
    connect(&m_activityTimer, &QTimer::timeout, this, &CProcess::OnTimer);
}

void CProcess::resizeEvent(QResizeEvent*)
{
    // The list fills the page from (10, 100), leaving 16 pixels at the right and 40 at the bottom.
    // A 600 by 400 page gives 574 by 260, and a smaller page gives zero rather than a negative
    // size.
    m_list->setGeometry(10, 100, std::max(0, width() - 16 - 10), std::max(0, height() - 40 - 100));
}

void CProcess::AddLines(const QStringList& lines)
{
    // An empty batch leaves the list and its selection untouched; otherwise the item at count - 1
    // below is the last line just added.
    if (lines.isEmpty())
        return;
    // Every row is as wide as the list's sideways extent, so long lines can be scrolled to.
    const QSize rowSize(kListWidthExtent, QFontMetrics(m_list->font()).height() + 2);
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line);
        item->setSizeHint(rowSize);
        m_list->addItem(item);
    }
    // Selecting and scrolling to the newest row keeps the latest output in view.
    QListWidgetItem* newest = m_list->item(m_list->count() - 1);
    m_list->setCurrentItem(newest);
    m_list->scrollToItem(newest);
}

void CProcess::DrawTotalTime(const QString& text)
{
    m_totalTime = text;
    // Only the band right of x 340, from y 12 to 52, where the total time is drawn, is repainted.
    update(QRect(340, 12, width() - 340, 40));
}

void CProcess::SetStageTime(const QString& text)
{
    m_stageTime = text;
    update(QRect(340, 66, width() - 340, 34));
}

void CProcess::SetStageText(const QString& text)
{
    m_stageText = text;
    update(QRect(270, 36, 70, 40));
}

void CProcess::AddChartValue(double ratio)
{
    // The first point starts from the chart origin, so point n lies at x = 26 + 12n: the first at
    // 38, the tenth at 146.
    const QPointF last = m_points.empty() ? kChartOrigin : m_points.back();
    const QPointF next(last.x() + kChartStep, trainer::acceptanceRatioChartY(ratio));
    qCDebug(platform::programLog(), "LX %1.0f LY %1.0f CX %1.0f CY %1.0f", last.x(), last.y(), next.x(), next.y());
    m_points.push_back(next);
    // Repaints the new segment, with 3 pixels spare on each side for the dots. It also repaints
    // the strip around the top line at y 16, which is drawn only once a point exists and must
    // appear with the first one.
    update(QRectF(QPointF(last.x() - 3, 10), QPointF(next.x() + 3, 100)).toAlignedRect().united(QRect(24, 14, 245, 5)));
}

void CProcess::StartActivityBar() { m_activityTimer.start(); }

void CProcess::StopActivityBar() { m_activityTimer.stop(); }

// The bar's left edge ranges from 322 to 420 and the image is 60 wide, so a 159-pixel strip covers
// every position.
QRect CProcess::activityStrip() const { return QRect(322, 46, 420 - 322 + 60 + 1, 6); }

void CProcess::OnTimer()
{
    m_bar = trainer::stepActivityBar(m_bar);
    // Stopping the timer leaves m_bar as it is, and nothing resets it, so a later start resumes
    // from there.
    m_barDrawn = true;
    update(activityStrip());
}

void CProcess::paintEvent(QPaintEvent* event)
{
    CTrainerPage::paintEvent(event);
    QPainter painter(this);

    // "Training", written downward.
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont vertical(QStringLiteral("Segoe UI"));
        vertical.setPixelSize(12);
        painter.setFont(vertical);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(vertical);
        // After the 90 degree turn, the text runs downward and extends to the left of its origin.
        // Moving the origin right by the font height plus 4 puts the glyphs 4 pixels from the left
        // edge.
        painter.translate(4.0 + metrics.height(), 32.0);
        painter.rotate(90.0);
        platform::drawTextTopLeft(painter, QPointF(0.0, 0.0), QStringLiteral("Training"));
        painter.restore();
    }

    // The axis with an arrowhead at each end.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(20, 16, 20, 98);
    painter.drawLine(20, 98, 16, 94);
    painter.drawLine(20, 98, 24, 94);
    painter.drawLine(20, 16, 16, 20);
    painter.drawLine(20, 16, 24, 20);

    painter.setFont(pageFont(9));
    platform::drawTextTopLeft(painter, QPointF(25, 0), QStringLiteral("Training Complete"));
    platform::drawTextTopLeft(painter, QPointF(340, 0), QStringLiteral("Total Time"));
    platform::drawTextTopLeft(painter, QPointF(340, 51), QStringLiteral("Stage Time"));

    painter.setFont(pageFont(18));
    platform::drawTextTopLeft(painter, QPointF(340, 66), m_stageTime);
    platform::drawTextTopLeft(painter, QPointF(270, 10), QStringLiteral("Stage"));
    platform::drawTextTopLeft(painter, QPointF(280, 42), m_stageText);
    platform::drawTextTopLeft(painter, QPointF(340, 12), m_totalTime);

    // The chart: every point so far, and the top line once there is one.
    if (!m_points.empty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel shift centres the 1-pixel lines on pixel rows, so antialiasing does not
        // spread them over two.
        painter.translate(0.5, 0.5);
        QPointF last = kChartOrigin;
        painter.setPen(QPen(kLineColour, 1.0));
        for (const QPointF& p : m_points) {
            painter.drawLine(last, p);
            last = p;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLineColour);
        for (const QPointF& p : m_points)
            painter.drawEllipse(QRectF(std::trunc(p.x()) - 2, std::trunc(p.y()) - 2, 4, 4));
        painter.setPen(QPen(kTopLineColour, 1.0));
        // Spans 240 pixels from x 26, the width of 20 chart steps.
        painter.drawLine(QPointF(26, 16), QPointF(266, 16));
        painter.restore();
    }

    // The activity bar where it stands (it stays there when stopped); before any run has
    // moved it, there is none.
    if (m_barDrawn)
        painter.drawImage(QPoint(m_bar.x, 46), m_barImage);
}
