/*
 * Hands each camera's latest frame and status from worker threads to the window's paint through
 * one NewestPicture per pane, each wrapping a View. presentView and presentStatus change a pane's
 * View through its hand-over, which also queues that pane's repaint. paint, image and status read
 * the View through the same hand-over, so a worker and the window never touch it at the same time.
 */
#include "monitor/ui/PaneHandOver.h"

#include "widgets/ViewArea.h"

#include <QFontMetrics>
#include <QPainter>

#include <utility>

using monitor::PaneStatus;

// Each picture needs its own rectangle, so the index sequence builds them all in one brace list,
// with pane k getting kPaneRects[k].
PaneHandOver::PaneHandOver(QWidget* window)
    : m_panes([window]<std::size_t... Pane>(std::index_sequence<Pane...>) {
          // Each pane repaints only its own rectangle of the window.
          return std::array<PanePicture, sizeof...(Pane)>{PanePicture(window, {monitor::kPaneRects[Pane].toQRect()})...};
      }(std::make_index_sequence<monitor::kCameraCount>()))
{
}

void PaneHandOver::presentView(int pane, const cv::Mat& bgraView)
{
    // An invalid pane number, an empty frame or any type other than 8-bit four-channel (a
    // three-channel BGR frame, for example) is dropped without a word, and the pane keeps its last
    // picture.
    if (!monitor::isPaneNumber(pane) || bgraView.empty() || bgraView.type() != CV_8UC4)
        return;
    m_panes[static_cast<std::size_t>(pane)].change([&](View& view) { CViewArea::copyFrame(bgraView, view.image); });
}

void PaneHandOver::presentStatus(int pane, PaneStatus status)
{
    if (!monitor::isPaneNumber(pane))
        return;
    m_panes[static_cast<std::size_t>(pane)].change([&](View& view) { view.status = status; });
}

QImage PaneHandOver::image(int pane) const
{
    // The copy is made inside the read so that the caller's image shares nothing with the one a
    // worker overwrites; at() throws std::out_of_range for a bad pane, unlike the present calls.
    return m_panes.at(static_cast<std::size_t>(pane)).read([](const View& view) { return view.image.copy(); });
}

PaneStatus PaneHandOver::status(int pane) const
{
    return m_panes.at(static_cast<std::size_t>(pane)).read([](const View& view) { return view.status; });
}

int PaneHandOver::queuedUpdates(int pane) const
{
    // At most one repaint is queued per pane, so this is 0 or 1.
    return m_panes.at(static_cast<std::size_t>(pane)).repaintPending() ? 1 : 0;
}

void PaneHandOver::paint(QPainter& painter) const
{
    for (int k = 0; k < monitor::kCameraCount; ++k) {
        const QRect pane = monitor::kPaneRects[static_cast<std::size_t>(k)].toQRect();
        // The image is drawn inside the read, without a copy; only the status text leaves it.
        const QString text = m_panes[static_cast<std::size_t>(k)].read([&](const View& view) {
            if (!view.image.isNull())
                painter.drawImage(pane.topLeft(), view.image);
            return monitor::paneStatusText(view.status);
        });
        // An empty text means no band, so the picture shows in full.
        if (text.isEmpty())
            continue;
        // White on a black band across the pane's middle, over the last picture.
        const QFontMetrics metrics(painter.font());
        // Four pixels of padding above and below the text: a font height of 16 gives a band 24
        // high, centred on the pane's middle row.
        const int bandHeight = metrics.height() + 8;
        const QRect band(pane.left(), pane.center().y() - bandHeight / 2, pane.width(), bandHeight);
        painter.fillRect(band, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, text);
    }
}
