#pragma once
// The hover help of the bitmap buttons: a small pale-yellow popup with rounded corners,
// width x 20 pixels, placed at the pointer + (12, 10) and not clamped to the screen. It is
// shown by creating it and removed by deleting it; ButtonHoverProc does both.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

// The popup's outline (corner radius 8) in window coordinates: 33 points.
std::vector<QPoint> BuildOutline(int width, int height);

class CTooltip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;
    static constexpr QRgb kBackground = 0xFFFFFFC8; // RGB(255, 255, 200)

    // Shown at once beside the pointer's current position.
    CTooltip(const QString& text, int width);
    // Shown at once beside `pointer` (screen coordinates).
    CTooltip(const QString& text, int width, const QPoint& pointer);
    ~CTooltip() override;

    const QString& text() const { return m_text; }
    // "Segoe UI" 7 pt, as the popup draws its text.
    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Moves over the popup go nowhere.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_text;
};
