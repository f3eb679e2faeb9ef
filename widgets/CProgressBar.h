#pragma once
// A thin green bar that grows, one pixel per millisecond, to a length in pixels. The
// growth runs on a timer, so SetValue returns at once; the picture only grows until a
// SetValue(0) clears it, and it is repainted from its state whenever the window needs it.
#include "platform/WinRect.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace rtChartFramework {

class CProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 1025;

    // `rect` in the parent's client pixels (right and bottom excluded).
    CProgressBar(const platform::WinRect& rect, QWidget* parent);
    ~CProgressBar() override;

    // Grows the bar towards `length` pixels (0 or less clears it) and returns `length`.
    // Steps still pending from an earlier call are completed first.
    int SetValue(int length);

    int target() const { return m_target; }
    int drawn() const { return m_drawn; }
    // The largest step width drawn since the last clear (0: the bar is clear).
    int shownExtent() const { return m_extent; }
    bool animating() const { return m_timer.isActive(); }
    // Completes the pending steps at once.
    void finishAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int barHeight() const { return height() - 2; }
    void applySteps(int stepsDone);
    void onTick();

    int m_target = 0;
    int m_drawn = 0;
    int m_extent = 0;
    // The running growth: steps start .. end - 1, of which m_stepsDone are drawn.
    int m_stepStart = 0;
    int m_stepEnd = 0;
    int m_stepsDone = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace rtChartFramework
