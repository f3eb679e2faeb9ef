/*
 * Gives every trainer page a white background that it fills itself, and keeps the process page's
 * time texts for repainting.
 */
#include "trainer/ui/Pages.h"

CTrainerPage::CTrainerPage(CBrixtrainDlg* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without auto-fill, the page would show its parent's background instead of the white Window
    // colour.
    setAutoFillBackground(true);
}

void CProcess::DrawTotalTime(const QString& text)
{
    m_totalTime = text;
    update();
}

void CProcess::SetStageTime(const QString& text)
{
    m_stageTime = text;
    update();
}
