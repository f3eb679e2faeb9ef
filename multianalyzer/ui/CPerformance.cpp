#include "multianalyzer/ui/CPerformance.h"

#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"
#include "platform/WinRect.h"
#include "widgets/CMeterChart.h"

#include <QPainter>

namespace nimbrel {

CPerformance::CPerformance(SystemLoadMeasurement& measurement, QWidget* parent)
    : QDialog(parent), m_measurement(measurement)
{
    setWindowTitle(QStringLiteral("Performance"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    resize(platform::dluSize(273, 110));

    platform::WinRect processorRect{10, 1, 200, 201};
    m_processor = new rtChartFramework::CMeterChart(processorRect, this);
    platform::WinRect memoryRect{210, 1, 400, 201};
    m_memory = new rtChartFramework::CMeterChart(memoryRect, this);

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CPerformance::OnTimer);
}

CPerformance::~CPerformance() = default;

void CPerformance::OnTimer()
{
    const SystemLoadPercent load = m_measurement.read();
    m_processor->SetValue(load.processor);
    m_memory->SetValue(load.memory);
}

void CPerformance::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_timer.start();
}

void CPerformance::hideEvent(QHideEvent* event)
{
    // Esc and the close box only hide the window; nothing is read while it is hidden.
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CPerformance::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(platform::pointFont(QStringLiteral("Segoe UI"), 16));
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    platform::drawTextTopLeft(painter, QPointF(10, 140), QStringLiteral("CPU %"));
    platform::drawTextTopLeft(painter, QPointF(210, 140), QStringLiteral("Memory %"));
}

} // namespace nimbrel
