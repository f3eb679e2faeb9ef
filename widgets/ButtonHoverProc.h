#pragma once
// The hover help of a program's bitmap buttons: after the pointer rests on a watched widget
// for the hover time, one CTooltip with that widget's text appears beside the pointer; it
// goes when the pointer leaves or the widget is hidden or destroyed. One helper per program
// holds the one tooltip; it only watches events and never consumes them.
#include "platform/HoverTracker.h"
#include "widgets/CTooltip.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct HoverHelp {
    QString text;
    int width = 80;
};

class ButtonHoverProc : public QObject {
    Q_OBJECT
public:
    // The help under a point of the widget (widget coordinates), or none.
    using ZoneAt = std::function<std::optional<HoverHelp>(const QPoint& local)>;

    explicit ButtonHoverProc(int hoverTimeMs = 1000, QObject* parent = nullptr);
    ~ButtonHoverProc() override;

    // A button with one help text and tooltip width.
    void watch(QWidget* widget, const QString& text, int width);
    // A window with several areas (the launcher's icons): asked at hover time. With
    // `zoneOf`, a move into another zone removes the tooltip and needs a new rest.
    void watchZones(QWidget* widget, ZoneAt zoneAt, platform::HoverTracker::ZoneOf zoneOf = {});
    void unwatch(QWidget* widget);

    // The tooltip shown now, or null.
    CTooltip* tooltip() const { return m_tooltip.get(); }
    // The rest detection (hover time, test seam).
    platform::HoverTracker& tracker() { return m_tracker; }

private:
    void onRested(QWidget* widget, const QPoint& local, const QPoint& global);
    void onLeft(QWidget* widget);

    platform::HoverTracker m_tracker;
    QHash<QWidget*, ZoneAt> m_help;
    std::unique_ptr<CTooltip> m_tooltip;
};
