#pragma once
// The splash logo: the suite's 320 x 240 picture in a frameless window above everything,
// centred across the primary screen and 4 pixels above its middle. It takes no focus; a click
// on it stays with it and does nothing (it never reaches the bar beneath). It closes and
// deletes itself two seconds after it is shown.
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CDrawLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2000;

    // `showMs` is the time on screen (a test seam; the program always uses kShowMs).
    explicit CDrawLogo(int showMs = kShowMs);

    // Test seam: ends the time on screen now, as if it had passed.
    void expireNow();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap m_logo;
    QTimer m_timer;
};
