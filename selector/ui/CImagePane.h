#pragma once
// The marking pane: the shown image at (1, 1), white everywhere else; while a drag runs, the
// rubber band and the image's regions. Presses and moves go straight to the state; a release
// is handed to the window, which commits the marking.
#include "selector/core/SelectorState.h"

#include <QWidget>

class CImagePane : public QWidget {
    Q_OBJECT
public:
    CImagePane(selector::SelectorState& state, QWidget* parent = nullptr);

signals:
    void released(QPoint position, selector::MarkButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    selector::SelectorState& m_state;
};
