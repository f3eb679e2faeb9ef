#pragma once
// The desktop overlay: a frameless, top-most, translucent 640 x 480 window that shows the
// current frame's detection lines over whatever lies below, and that the operator drags
// anywhere with the mouse. Only the user-interface thread touches it.
#include "multianalyzer/core/OverlayLine.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace nimbrel {

class CDisplayOnDesktop : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Where a new overlay appears: the main window's frame left + 7, top + 30.
    static QPoint placeFor(const QWidget& mainWindow);

    // Shown at once at `position` (screen coordinates). `owner` only ties the lifetimes.
    explicit CDisplayOnDesktop(const QPoint& position, QWidget* owner = nullptr);

    // The lines of one frame replace whatever the overlay showed; an empty list clears it.
    void ShowLines(const OverlayLines& lines);

    // What the overlay shows: transparent where nothing is drawn.
    const QImage& image() const { return m_image; }
    // The font of the lines.
    const QFont& lineFont() const { return m_lineFont; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    QFont m_lineFont;
    bool m_dragging = false;
    QPoint m_grab;
};

} // namespace nimbrel
