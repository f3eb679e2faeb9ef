/*
 * Gives each trainer page a white background that fills itself and the page font, then paints
 * whatever labels setLabels stored in black, each with its top-left corner at its point.
 */
#include "trainer/ui/TrainerPage.h"

#include "platform/TextDraw.h"

#include <QPainter>

CTrainerPage::CTrainerPage(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(pageFont());
}

QFont CTrainerPage::pageFont(int pointSize) { return QFont(QStringLiteral("Segoe UI"), pointSize); }

void CTrainerPage::paintEvent(QPaintEvent*)
{
    // With no labels set, no painter is made and the page shows only the white fill.
    if (m_labels.empty())
        return;
    QPainter painter(this);
    painter.setFont(pageFont());
    painter.setPen(Qt::black);
    for (const Label& label : m_labels)
        platform::drawTextTopLeft(painter, label.at, label.text);
}
