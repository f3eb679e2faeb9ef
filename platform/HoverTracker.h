#pragma once
// Hover tracking for widgets: a rest is the pointer staying inside a 4 x 4-pixel box around
// where it stopped for the hover time; a move out of the box restarts the wait. One rest is
// reported per stay: after it, only leaving counts, until the pointer comes back.
// One tracker serves a whole window's worth of widgets, as the pointer is over one at a time.
// As on Windows, the pointer over a child window of a watched widget is not on that widget.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QHash>
#include <QWidget>
#include <functional>

namespace platform {

class HoverTracker : public QObject {
    Q_OBJECT
public:
    explicit HoverTracker(int hoverTimeMs, QObject* parent = nullptr);
    ~HoverTracker() override;

    // Starts watching a widget (its mouse tracking is switched on). Watching ends when the
    // widget is destroyed or by unwatch(). While anything is watched the tracker filters the
    // application's events (it never consumes them), so it also sees the pointer entering
    // a child window.
    void watch(QWidget* widget);
    void unwatch(QWidget* widget);
    // Splits a watched widget into zones (such as the icons of a bar and the gaps between
    // them): a move into another zone ends the stay (left, then a new wait), as moving onto
    // another widget would. `zoneOf` gives the zone of a point in widget coordinates.
    using ZoneOf = std::function<int(const QPoint& local)>;
    void setZones(QWidget* widget, ZoneOf zoneOf);

    int hoverTimeMs() const { return m_timer.interval(); }
    void setHoverTime(int ms) { m_timer.setInterval(ms); }

    bool waiting() const { return m_timer.isActive(); }
    // Time left of a pending wait, -1 when none.
    int remainingMs() const { return m_timer.remainingTime(); }
    // Test seam: ends a pending wait now, as if the hover time had passed.
    void restNow();

signals:
    // The pointer rested on `widget` at `local` (widget coordinates) / `global` (screen).
    void rested(QWidget* widget, QPoint local, QPoint global);
    // The pointer left `widget`, or it was hidden or destroyed, after a wait or a rest began.
    void left(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginWait(QWidget* widget, const QPoint& local, const QPoint& global);
    void end(QWidget* widget);
    void onTimeout();
    void onDestroyed(QObject* widget);
    void onEvent(QWidget* widget, QEvent* event);

    QTimer m_timer;
    QSet<QObject*> m_watched;
    QPointer<QWidget> m_current;
    QWidget* m_currentRaw = nullptr; // to report a widget that is being destroyed
    bool m_rested = false;
    QPoint m_anchor;     // where the wait began, widget coordinates
    QPoint m_lastLocal;  // the pointer's latest position
    QPoint m_lastGlobal;
    QHash<QObject*, ZoneOf> m_zones;
    int m_zone = 0;      // the zone of the current stay
};

} // namespace platform
