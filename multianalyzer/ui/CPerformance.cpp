#include "multianalyzer/ui/CPerformance.h"

#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"
#include "platform/WinRect.h"
#include "widgets/CMeterChart.h"

#include <QFontMetrics>
#include <QPainter>

namespace nimbrel {
namespace {

const QString kProcessorLabel = QStringLiteral("CPU %");
const QString kMemoryLabel = QStringLiteral("Memory %");
constexpr int kLabelGap = 2; // pixels between a gauge and its label

QFont labelFont() { return platform::pointFont(QStringLiteral("Segoe UI"), 16); }

} // namespace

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

QRect CPerformance::labelRect(const QWidget& gauge, const QString& text) const
{
    // The gauges are child windows and cover whatever this window paints under them, so the
    // labels start below them rather than at a fixed height.
    const QFontMetrics metrics(labelFont(), this);
    return QRect(gauge.x(), gauge.geometry().bottom() + 1 + kLabelGap, metrics.horizontalAdvance(text),
                 metrics.height());
}

QRect CPerformance::processorLabelRect() const { return labelRect(*m_processor, kProcessorLabel); }
QRect CPerformance::memoryLabelRect() const { return labelRect(*m_memory, kMemoryLabel); }

void CPerformance::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    platform::drawTextTopLeft(painter, processorLabelRect().topLeft(), kProcessorLabel);
    platform::drawTextTopLeft(painter, memoryLabelRect().topLeft(), kMemoryLabel);
}

} // namespace nimbrel
