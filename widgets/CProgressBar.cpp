#include "widgets/CProgressBar.h"

#include "platform/ControlIds.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <algorithm>

namespace rtChartFramework {

CProgressBar::CProgressBar(const platform::WinRect& rect, QWidget* parent) : QWidget(parent)
{
    setGeometry(rect.toQRect());
    platform::setControlId(this, kId);
    m_timer.setInterval(4); // coarser than a step: the steps due follow the elapsed time
    connect(&m_timer, &QTimer::timeout, this, &CProgressBar::onTick);
    show();
}

CProgressBar::~CProgressBar() = default;

int CProgressBar::SetValue(int length)
{
    finishAnimation();
    m_target = length;
    if (length <= 0) {
        m_extent = 0;
        m_drawn = 0;
        update();
        return length;
    }
    if (length > m_drawn) {
        m_stepStart = m_drawn;
        m_stepEnd = length;
        m_stepsDone = 0;
        m_clock.start();
        m_timer.start();
    }
    m_drawn = length;
    return length;
}

void CProgressBar::applySteps(int stepsDone)
{
    // Step k draws width 2 when it is the call's first step, else its own index; the picture
    // is the union of all, so the largest width decides it.
    if (stepsDone >= 1)
        m_extent = std::max(m_extent, 2);
    if (stepsDone >= 2)
        m_extent = std::max(m_extent, m_stepStart + stepsDone - 1);
    m_stepsDone = stepsDone;
}

void CProgressBar::finishAnimation()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    applySteps(m_stepEnd - m_stepStart);
    update();
}

void CProgressBar::onTick()
{
    const int total = m_stepEnd - m_stepStart;
    const qint64 due = std::min<qint64>(total, m_clock.elapsed() + 1);
    applySteps(static_cast<int>(due));
    // Once the picture reaches past the right edge the rest looks the same: finish now.
    if (m_stepsDone >= total || qint64(m_extent) + barHeight() >= width())
        finishAnimation();
    update();
}

void CProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kWhite));
    const int h = barHeight();
    if (m_extent <= 0 || h <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5); // pixel centres on whole coordinates
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBarGreen));
    // Whatever lies beyond the window is clipped; keep the numbers within what paints.
    const double w = std::min<double>(m_extent, width() + 2.0 * h);
    painter.drawEllipse(QRectF(0, 0, h, h));
    painter.drawRect(QRectF(h / 2, 0, w, h));
    painter.drawEllipse(QRectF(w, 0, h, h));
}

} // namespace rtChartFramework
