#pragma once
// The marking pane: the shown image at (1, 1), white everywhere else.
#include <QWidget>

namespace selector {
class SelectorState;
}

class CImagePane : public QWidget {
    Q_OBJECT
public:
    CImagePane(selector::SelectorState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

    selector::SelectorState& m_state;
};
