#pragma once
// The "Performance" window: processor and memory load of the whole machine on two 0-100
// needle gauges, read four times a second while the window is shown.
#include "multianalyzer/core/SystemLoadMeasurement.h"

#include <QDialog>
#include <QRect>
#include <QTimer>

namespace rtChartFramework {
class CMeterChart;
}

namespace nimbrel {

class CPerformance : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;

    // `measurement` outlives the window: its previous values carry over to the next window.
    CPerformance(SystemLoadMeasurement& measurement, QWidget* parent);
    ~CPerformance() override;

    rtChartFramework::CMeterChart* processorGauge() const { return m_processor; }
    rtChartFramework::CMeterChart* memoryGauge() const { return m_memory; }
    bool ticking() const { return m_timer.isActive(); }
    // Where the "CPU %" and "Memory %" labels are drawn: the whole text, just below its gauge.
    QRect processorLabelRect() const;
    QRect memoryLabelRect() const;

public slots:
    // One reading of both loads onto the gauges.
    void OnTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect labelRect(const QWidget& gauge, const QString& text) const;

    SystemLoadMeasurement& m_measurement;
    rtChartFramework::CMeterChart* m_processor = nullptr;
    rtChartFramework::CMeterChart* m_memory = nullptr;
    QTimer m_timer;
};

} // namespace nimbrel
