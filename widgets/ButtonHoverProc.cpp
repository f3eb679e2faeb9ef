/*
 * Connects a HoverTracker's rest and leave signals to a single tooltip. Each watched widget maps
 * to a function that gives the help under a point, and that function is asked only when the
 * tracker reports a rest. A leave deletes the tooltip, and a widget is dropped by unwatch or when
 * it is destroyed.
 */
#include "widgets/ButtonHoverProc.h"

ButtonHoverProc::ButtonHoverProc(int hoverTimeMs, QObject* parent)
    : QObject(parent), m_tracker(hoverTimeMs, this)
{
    connect(&m_tracker, &platform::HoverTracker::rested, this, &ButtonHoverProc::onRested);
    connect(&m_tracker, &platform::HoverTracker::left, this, &ButtonHoverProc::onLeft);
}

ButtonHoverProc::~ButtonHoverProc() = default;

void ButtonHoverProc::watch(QWidget* widget, const QString& text, int width)
{
    // The single-help form is a zone function that ignores the point and returns the same text and
    // width every time.
    watchZones(widget, [help = HoverHelp{text, width}](const QPoint&) { return std::optional<HoverHelp>(help); });
}

void ButtonHoverProc::watchZones(QWidget* widget, ZoneAt zoneAt, platform::HoverTracker::ZoneOf zoneOf)
{
    m_help.insert(widget, std::move(zoneAt));
    m_tracker.watch(widget);
    m_tracker.setZones(widget, std::move(zoneOf));
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { m_help.remove(static_cast<QWidget*>(gone)); });
}

void ButtonHoverProc::unwatch(QWidget* widget)
{
    m_tracker.unwatch(widget);
    m_help.remove(widget);
    disconnect(widget, &QObject::destroyed, this, nullptr);
}

void ButtonHoverProc::onRested(QWidget* widget, const QPoint& local, const QPoint& global)
{
    // While a tooltip is shown a new rest does nothing, so a leave must delete it before another
    // can appear.
    if (m_tooltip)
        return;
    const auto found = m_help.constFind(widget);
    if (found == m_help.constEnd())
        return;
    if (const std::optional<HoverHelp> help = (*found)(local))
        m_tooltip = std::make_unique<CTooltip>(help->text, help->width, global);
}

void ButtonHoverProc::onLeft(QWidget*)
{
    m_tooltip.reset();
}
