#pragma once
// A semicircular dial with 50 ticks and 11 labels and a needle that SetValue turns to a
// value. Two forms: a scale from a minimum in ten equal steps (id 1024), and 0 to 100 with
// integer labels (id 1029). The widget keeps the value, so a repaint shows it again.
#include "platform/WinRect.h"
#include "widgets/MeterGeometry.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <optional>

namespace rtChartFramework {

// The dial's ticks and labels in black, with the painter as it is set up (antialiased, pixel
// centres on whole coordinates); the first right-hand label moves `firstRightInset` right.
void drawMeterDial(QPainter& painter, const MeterGeometry& g, const MeterScale& scale, const QFont& font,
                   double firstRightInset = 0);

class CMeterChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 1024;
    static constexpr int kPercentId = 1029;

    // Scale minimum .. minimum + 10 * step. The window is `rect` with its height set to
    // trunc(width * 0.77); the caller's rect gets that bottom.
    CMeterChart(double minimum, double step, platform::WinRect& rect, QWidget* parent);
    // The 0-100 form.
    CMeterChart(platform::WinRect& rect, QWidget* parent);
    ~CMeterChart() override;

    // Turns the needle to the value (clamped to the scale); always true.
    bool SetValue(double value);

    const MeterScale& scale() const { return m_scale; }
    // The last value set, none before the first SetValue.
    std::optional<double> value() const { return m_value; }
    // "Segoe UI" of the labels' em size for this window's width.
    QFont labelFont() const;
    // The needle drawn by the next paint.
    NeedleCorners needleCorners() const;
    // The needle image (transparent around the needle).
    static QImage needleImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMeterChart(const MeterScale& scale, int id, platform::WinRect& rect, QWidget* parent);
    int labelOffset(const QFont& font) const;

    MeterScale m_scale;
    std::optional<double> m_value;
    QImage m_needle;
};

} // namespace rtChartFramework
