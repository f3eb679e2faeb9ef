/*
 * Turns the application's pointer events into one rest report and one leave report per stay on a
 * watched widget. An application-wide filter, installed while anything is watched, hands Enter,
 * MouseMove, Leave and Hide to onEvent. onEvent starts a wait, restarts the single-shot timer when
 * the pointer leaves the box, or ends the stay. The timeout emits rested, and end emits left.
 * m_currentRaw marks the stay even while its widget is being destroyed; m_current turns null then,
 * so a late timeout reports nothing.
 */
#include "platform/HoverTracker.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <cstdlib>

namespace platform {
namespace {
// Half the 4 x 4 box: a move of more than this from the anchor restarts the wait.
constexpr int kHalfBox = 2;
} // namespace

HoverTracker::HoverTracker(int hoverTimeMs, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(hoverTimeMs);
    connect(&m_timer, &QTimer::timeout, this, &HoverTracker::onTimeout);
}

HoverTracker::~HoverTracker()
{
    // At shutdown the application object may already be gone.
    if (!m_watched.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HoverTracker::watch(QWidget* widget)
{
    if (m_watched.contains(widget))
        return;
    // The filter is installed on the first watched widget and removed when the set empties again,
    // so it is never installed twice.
    if (m_watched.isEmpty())
        QCoreApplication::instance()->installEventFilter(this);
    m_watched.insert(widget);
    // Without mouse tracking, MouseMove arrives only while a button is held.
    widget->setMouseTracking(true);
    connect(widget, &QObject::destroyed, this, &HoverTracker::onDestroyed);
}

void HoverTracker::setZones(QWidget* widget, ZoneOf zoneOf)
{
    if (zoneOf)
        m_zones.insert(widget, std::move(zoneOf));
    else
        m_zones.remove(widget);
}

void HoverTracker::unwatch(QWidget* widget)
{
    m_zones.remove(widget);
    if (!m_watched.remove(widget))
        return;
    // A stay in progress still gets its left before the widget stops being watched.
    if (widget == m_currentRaw)
        end(widget);
    disconnect(widget, &QObject::destroyed, this, &HoverTracker::onDestroyed);
    if (m_watched.isEmpty())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HoverTracker::onDestroyed(QObject* widget)
{
    // The sets hold QObject* so that the entry can be dropped here after the widget part is gone;
    // end only compares the pointer and passes it on.
    m_watched.remove(widget);
    m_zones.remove(widget);
    if (widget == m_currentRaw)
        end(static_cast<QWidget*>(widget));
    if (m_watched.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HoverTracker::beginWait(QWidget* widget, const QPoint& local, const QPoint& global)
{
    if (m_currentRaw && m_currentRaw != widget)
        end(m_currentRaw); // a leave we did not see (the pointer jumped)
    m_current = widget;
    m_currentRaw = widget;
    m_rested = false;
    m_anchor = local;
    m_lastLocal = local;
    m_lastGlobal = global;
    const auto zones = m_zones.constFind(widget);
    // A widget without zones is all zone 0.
    m_zone = zones == m_zones.constEnd() ? 0 : (*zones)(local);
    m_timer.start();
}

void HoverTracker::end(QWidget* widget)
{
    // A Leave or Hide from a widget that is not the current stay emits nothing.
    if (!m_currentRaw || widget != m_currentRaw)
        return;
    m_timer.stop();
    m_current = nullptr;
    m_currentRaw = nullptr;
    m_rested = false;
    emit left(widget);
}

void HoverTracker::onTimeout()
{
    // m_rested keeps the report to one per stay; a destroyed widget leaves m_current null.
    if (!m_current || m_rested)
        return;
    m_rested = true;
    emit rested(m_current, m_lastLocal, m_lastGlobal);
}

void HoverTracker::restNow()
{
    // After a rest, or with no stay, the timer is idle and nothing is emitted.
    if (m_timer.isActive()) {
        m_timer.stop();
        onTimeout();
    }
}

bool HoverTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::Hide:
        if (watched->isWidgetType())
            onEvent(static_cast<QWidget*>(watched), event);
        break;
    default:
        break;
    }
    return false;
}

void HoverTracker::onEvent(QWidget* widget, QEvent* event)
{
    if (!m_watched.contains(widget)) {
        // Into a child window: the watched widget is left, as far as hovering goes.
        if (event->type() == QEvent::Enter && m_currentRaw && m_currentRaw->isAncestorOf(widget))
            end(m_currentRaw);
        return;
    }
    switch (event->type()) {
    case QEvent::Enter: {
        const auto* enter = static_cast<QEnterEvent*>(event);
        // Entering at a point over a child starts no wait, since the child has the pointer;
        // re-entering the current widget keeps its wait.
        if (widget != m_currentRaw && !widget->childAt(enter->position().toPoint()))
            beginWait(widget, enter->position().toPoint(), enter->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPoint local = move->position().toPoint();
        const QPoint global = move->globalPosition().toPoint();
        if (widget->childAt(local)) {
            // A move a child passed on: the pointer is on the child, not here.
            end(widget);
        } else if (widget != m_currentRaw) {
            // A move without a seen Enter, such as after leaving a child, starts the wait here.
            beginWait(widget, local, global);
        } else if (const auto zones = m_zones.constFind(widget); zones != m_zones.constEnd() && (*zones)(local) != m_zone) {
            // Into another zone of the same widget: this stay ends, a new wait begins.
            end(widget);
            beginWait(widget, local, global);
        } else if (!m_rested) {
            // The latest position is what rested reports, even while the pointer stays inside the
            // box.
            m_lastLocal = local;
            m_lastGlobal = global;
            // With the anchor at (10,10), a move to (12,12) keeps the timer running; at (13,10)
            // the x distance is 3, so the anchor moves there and the full hover time starts again.
            if (std::abs(local.x() - m_anchor.x()) > kHalfBox || std::abs(local.y() - m_anchor.y()) > kHalfBox) {
                m_anchor = local;
                m_timer.start();
            }
        }
        break;
    }
    default: // Leave, Hide
        end(widget);
        break;
    }
}

} // namespace platform
