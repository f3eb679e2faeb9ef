#include "monitor/ui/PaneHandOver.h"

#include "platform/Threading.h"
#include "widgets/ViewArea.h"

#include <QFontMetrics>
#include <QPainter>

using monitor::PaneStatus;

PaneHandOver::PaneHandOver(QWidget* window) : m_window(window) {}

void PaneHandOver::askRepaint(int pane, Slot& slot)
{
    // Called with the slot's lock held.
    if (slot.pending)
        return;
    slot.pending = true;
    ++m_queued[static_cast<std::size_t>(pane)];
    QWidget* window = m_window.data();
    if (!window)
        return;
    platform::postTo(window, [this, pane, window] {
        Slot& s = m_slots[static_cast<std::size_t>(pane)];
        {
            std::lock_guard lock(s.lock);
            s.pending = false;
        }
        --m_queued[static_cast<std::size_t>(pane)];
        window->update(monitor::kPaneRects[static_cast<std::size_t>(pane)].toQRect());
    });
}

void PaneHandOver::presentView(int pane, const cv::Mat& bgraView)
{
    if (!monitor::isPaneNumber(pane) || bgraView.empty() || bgraView.type() != CV_8UC4)
        return;
    Slot& slot = m_slots[static_cast<std::size_t>(pane)];
    std::lock_guard lock(slot.lock);
    CViewArea::copyFrame(bgraView, slot.image);
    askRepaint(pane, slot);
}

void PaneHandOver::presentStatus(int pane, PaneStatus status)
{
    if (!monitor::isPaneNumber(pane))
        return;
    Slot& slot = m_slots[static_cast<std::size_t>(pane)];
    std::lock_guard lock(slot.lock);
    slot.status = status;
    askRepaint(pane, slot);
}

QImage PaneHandOver::image(int pane) const
{
    const Slot& slot = m_slots.at(static_cast<std::size_t>(pane));
    std::lock_guard lock(slot.lock);
    return slot.image.copy();
}

PaneStatus PaneHandOver::status(int pane) const
{
    const Slot& slot = m_slots.at(static_cast<std::size_t>(pane));
    std::lock_guard lock(slot.lock);
    return slot.status;
}

int PaneHandOver::queuedUpdates(int pane) const { return m_queued.at(static_cast<std::size_t>(pane)).load(); }

void PaneHandOver::paint(QPainter& painter) const
{
    for (int k = 0; k < monitor::kCameraCount; ++k) {
        const QRect pane = monitor::kPaneRects[static_cast<std::size_t>(k)].toQRect();
        QString text;
        {
            const Slot& slot = m_slots[static_cast<std::size_t>(k)];
            std::lock_guard lock(slot.lock);
            if (!slot.image.isNull())
                painter.drawImage(pane.topLeft(), slot.image);
            text = monitor::paneStatusText(slot.status);
        }
        if (text.isEmpty())
            continue;
        // White on a black band across the pane's middle, over the last picture.
        const QFontMetrics metrics(painter.font());
        const int bandHeight = metrics.height() + 8;
        const QRect band(pane.left(), pane.center().y() - bandHeight / 2, pane.width(), bandHeight);
        painter.fillRect(band, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, text);
    }
}
