/*
 * Maps the left and right mouse buttons to the two marking buttons and colours them red and green.
 * Each paint clears the pane to white, then draws the state's display image, its rubber band and
 * its regions. Every other mouse button is ignored. A press repaints only when the state reports a
 * change, and moves repaint only during a drag.
 */
#include "selector/ui/CImagePane.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

std::optional<selector::MarkButton> markButton(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return selector::MarkButton::Left;
    if (button == Qt::RightButton)
        return selector::MarkButton::Right;
    return std::nullopt;
}

QColor colourOf(selector::MarkButton button)
{
    return button == selector::MarkButton::Left ? QColor(255, 0, 0) : QColor(0, 255, 0);
}

// The outline from the first corner round to the second, one pixel wide.
void drawSelection(QPainter& painter, QPoint a, QPoint b, const QColor& colour)
{
    painter.setPen(QPen(colour, 1));
    // The fifth point repeats the first, so the polyline closes the rectangle.
    const QPoint corners[] = {a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y()), a};
    painter.drawPolyline(corners, 5);
}

} // namespace

CImagePane::CImagePane(selector::SelectorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // paintEvent fills the whole pane itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A release outside the bounds leaves the drag running: later moves must still arrive.
    setMouseTracking(true);
}

void CImagePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), Qt::white);
    if (!m_state.imageLoaded())
        return;
    painter.drawImage(QPoint(selector::kPaneImageOffset, selector::kPaneImageOffset), m_state.displayImage());
    if (m_state.bandDrawn())
        drawSelection(painter, m_state.lastSelectionFirst(), m_state.lastSelectionSecond(),
                      colourOf(m_state.dragButton()));
    // During a drag with the pointer outside the pane the stored regions are hidden; the band is
    // still drawn.
    if (!m_state.dragging() || m_state.pointerInside()) {
        for (const selector::MarkedRegion& region : m_state.regions())
            drawSelection(painter, region.rect.first, region.rect.second, colourOf(region.button));
    }
}

void CImagePane::mousePressEvent(QMouseEvent* event)
{
    if (const auto button = markButton(event->button())) {
        // pressAt reports whether the press changed anything, and only then is the pane repainted.
        if (m_state.pressAt(event->position().toPoint(), *button))
            update();
    }
}

void CImagePane::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves also come without a drag, and these are ignored.
    if (!m_state.dragging())
        return;
    m_state.moveTo(event->position().toPoint());
    update();
}

void CImagePane::mouseReleaseEvent(QMouseEvent* event)
{
    // The state is not touched here; the window commits the release and then repaints.
    if (const auto button = markButton(event->button()))
        emit released(event->position().toPoint(), *button);
}
