#pragma once
// A spin control without a partner field: two stacked arrow buttons that fill their
// rectangle and report each step as a change, -1 for the upper arrow and +1 for the lower
// one (the sign a Windows up-down control gives with its default range). Holding an arrow
// repeats it. What a step means is the owner's business.
#include <QWidget>

class QToolButton;

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool arrowKeys = false; // the Up and Down keys step it while it has the focus
        bool tabStop = false;
    };

    UpDownArrows(QWidget* parent, const QRect& rect, Options options);
    UpDownArrows(QWidget* parent, const QRect& rect) : UpDownArrows(parent, rect, Options{}) {}

    QToolButton* upArrow() const { return m_up; }
    QToolButton* downArrow() const { return m_down; }

    static constexpr int kUpChange = -1;
    static constexpr int kDownChange = 1;

signals:
    // Never 0.
    void deltaPos(int change);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    bool m_arrowKeys;
};
