#include "selector/ui/CImagePane.h"

#include "selector/core/SelectorState.h"

#include <QPainter>

CImagePane::CImagePane(selector::SelectorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CImagePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_state.imageLoaded())
        painter.drawImage(QPoint(selector::kPaneImageOffset, selector::kPaneImageOffset), m_state.displayImage());
}
