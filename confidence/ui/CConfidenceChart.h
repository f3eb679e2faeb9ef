#pragma once
// The strip chart under Confidence's view: one point per detection at its weight's height,
// joined by a line, over a red base line; from the 76th point on it scrolls left. Workers add
// points from their own threads, one at a time under the picture's lock; the chart keeps its
// last point from run to run, as long as the window lives.
#include "confidence/core/ChartMaths.h"
#include "widgets/PictureHandOver.h"

#include <QWidget>

namespace confidence {

class CConfidenceChart : public QWidget {
    Q_OBJECT
public:
    // The chart's window in the dialog: x 26 to 336 and y 258 to 359, two rows above the
    // plotting area so that a dot at the top scrolls with the rest.
    static constexpr int kX = Chart::kLeft;
    static constexpr int kY = Chart::kTop - 2;
    static constexpr int kWidth = Chart::kScrollRight - Chart::kLeft;
    static constexpr int kHeight = Chart::kBottom - kY;
    static constexpr QRgb kLineColour = 0xFF8C4796;
    static constexpr QRgb kBaseColour = 0xFFFF0000;

    // `background` is the dialog's, which the chart stands on.
    CConfidenceChart(const QColor& background, QWidget* parent);
    ~CConfidenceChart() override;

    // Plots one detection's level weight. Any thread.
    void AddPoint(double weight);

    ChartState state() const;
    // The picture in dialog pixels from (kX, kY).
    QImage picture() const { return m_picture.copy(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBaseLine(QImage& image) const;

    const QColor m_background;
    pictureHandOver::NewestPicture<QImage> m_picture;
    ChartState m_state; // under the picture's lock
};

} // namespace confidence
