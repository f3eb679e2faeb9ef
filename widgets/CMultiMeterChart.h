#pragma once
// A half-circle gauge with a 0 to 10 scale and one coloured band per series (two), each on
// its own radius, that grows clockwise from the left end as its value rises. SetValue may be
// called from any thread: it draws into the meter's locked picture and asks for one repaint,
// and the picture keeps both bands through every repaint.
#include "widgets/MultiMeterGeometry.h"
#include "widgets/PictureHandOver.h"

#include <QWidget>

#include <array>

namespace rtChartFramework {

class CMultiMeterChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 1030;

    // `anchor` is the window's bottom-centre point in the parent's client pixels.
    CMultiMeterChart(const QPoint& anchor, QWidget* parent);
    ~CMultiMeterChart() override;

    // Draws series 0 or 1 at the value: 1 when drawn, 0 when ignored (another series, a value
    // below 1 or not a number; the band keeps its picture). Any thread.
    int SetValue(int series, double value);

    // A copy of the picture as the next paint shows it.
    QImage picture() const { return m_picture.copy(); }
    // "Segoe UI" of the labels' em size.
    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawScale();

    pictureHandOver::NewestPicture<QImage> m_picture;
    std::array<MultiMeterBand, MultiMeter::kSeriesCount> m_bands;
};

} // namespace rtChartFramework
