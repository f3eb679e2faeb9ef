#include "multianalyzer/ui/UpDownArrows.h"

#include <QKeyEvent>
#include <QToolButton>

UpDownArrows::UpDownArrows(QWidget* parent, const QRect& rect, Options options)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)), m_arrowKeys(options.arrowKeys)
{
    for (QToolButton* arrow : {m_up, m_down}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { emit deltaPos(kUpChange); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit deltaPos(kDownChange); });
    // A click on an arrow leaves the focus where it is (a field being typed into keeps it),
    // unless the arrow keys are to work after it.
    setFocusPolicy(options.arrowKeys ? Qt::StrongFocus : options.tabStop ? Qt::TabFocus : Qt::NoFocus);
    setGeometry(rect);
}

void UpDownArrows::resizeEvent(QResizeEvent*)
{
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

void UpDownArrows::keyPressEvent(QKeyEvent* event)
{
    if (m_arrowKeys && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit deltaPos(event->key() == Qt::Key_Up ? kUpChange : kDownChange);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
