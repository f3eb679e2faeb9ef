#include "trainer/ui/BrixtrainDlg.h"

#include "foundation/Toast.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "trainer/core/RunClock.h"
#include "trainer/ui/Pages.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

CBrixtrainDlg* g_pTrainerDlg = nullptr;

namespace {
constexpr int kButtonRowY = 192;
constexpr int kButtonHeight = 18;
constexpr int kRunTimerMs = 10000;
} // namespace

CBrixtrainDlg::CBrixtrainDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Trainer");
    setWindowIcon(platform::programIcon("BT", QColor(40, 90, 160)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(platform::dluSize(321, 212));

    const struct {
        int id;
        const char* text;
        int x, width;
        void (CBrixtrainDlg::*handler)();
    } buttons[] = {
        {2, "Done", 36, 50, nullptr},
        {1006, "New Project", 90, 50, &CBrixtrainDlg::OnNewProject},
        {1004, "Save Project", 144, 50, &CBrixtrainDlg::OnSaveProject},
        {1003, "Reset Defaults", 198, 60, &CBrixtrainDlg::OnResetDefaults},
        {1002, "Train", 262, 50, &CBrixtrainDlg::OnTrain},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        platform::setControlId(button, b.id, this);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setGeometry(platform::dluRect(b.x, kButtonRowY, b.width, kButtonHeight));
        if (b.handler)
            connect(button, &QPushButton::clicked, this, b.handler);
        else
            connect(button, &QPushButton::clicked, this, &CBrixtrainDlg::reject);
        if (b.id == 1002)
            m_trainButton = button;
    }

    // The tab control fills the client area but for 34 pixels at the bottom.
    m_tabs = new QTabWidget(this);
    platform::setControlId(m_tabs, 1024, this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->setTabsClosable(false);
    m_tabs->setGeometry(0, 0, width(), height() - 34);

    m_project = new CProject(this, m_tabs);
    platform::setControlId(m_project, 1025, this);
    m_process = new CProcess(this, m_tabs);
    platform::setControlId(m_process, 1026, this);
    m_settings = new CSettings(this, m_tabs);
    platform::setControlId(m_settings, 1027, this);
    m_tabs->addTab(m_project, "Project");
    m_tabs->addTab(m_process, "Process");
    m_tabs->addTab(m_settings, "Settings");
    // Switching tabs repaints the page being shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = m_tabs->widget(index))
            page->update();
    });

    m_runTimer.setInterval(kRunTimerMs);
    connect(&m_runTimer, &QTimer::timeout, this, &CBrixtrainDlg::OnTimer);

    g_pTrainerDlg = this;
}

CBrixtrainDlg::~CBrixtrainDlg()
{
    if (g_pTrainerDlg == this)
        g_pTrainerDlg = nullptr;
}

void CBrixtrainDlg::OnTrain()
{
    // One set of run state: while a run is under way Train is disabled.
    if (m_runActive)
        return;
    m_runActive = true;
    m_trainButton->setEnabled(false);
    StartRunThreads();
    m_runStart = QDateTime::currentDateTime();
    m_runTimer.start();
    Toast::Show("Brix Trainer is live!", 2, this);
}

void CBrixtrainDlg::RunEnded()
{
    m_runActive = false;
    m_trainButton->setEnabled(true);
}

void CBrixtrainDlg::StopRunTimer() { m_runTimer.stop(); }

void CBrixtrainDlg::StageStarted()
{
    m_stageStartMs = QDateTime::currentMSecsSinceEpoch();
    m_stageRunning = true;
}

void CBrixtrainDlg::StageEnded() { m_stageRunning = false; }

void CBrixtrainDlg::OnTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 totalMs = m_runStart.isValid() ? m_runStart.msecsTo(now) : 0;
    m_process->DrawTotalTime(trainer::formatRunSpan((totalMs + 500) / 1000));
    if (m_stageRunning) {
        const qint64 stageMs = now.toMSecsSinceEpoch() - m_stageStartMs.load();
        m_process->SetStageTime(trainer::formatRunSpan((stageMs + 500) / 1000));
    }
}

void CBrixtrainDlg::OnNewProject()
{
    m_settings->SetDefaults();
}

void CBrixtrainDlg::OnResetDefaults()
{
    m_settings->SetDefaults();
}

void CBrixtrainDlg::OnSaveProject() {}

void CBrixtrainDlg::reject()
{
    m_project->SaveRecentLists();
    QDialog::reject();
}

void CBrixtrainDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog the plain way, without storing the recent-items lists.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QDialog::accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
