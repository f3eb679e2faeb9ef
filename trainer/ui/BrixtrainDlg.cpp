#include "trainer/ui/BrixtrainDlg.h"

#include "foundation/Toast.h"
#include "platform/ControlIds.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/Paths.h"
#include "platform/Threading.h"
#include "platform/UiHooks.h"
#include "trainer/core/RunClock.h"
#include "trainer/core/StatusDatagram.h"
#include "trainer/core/ToolRunner.h"
#include "trainer/ui/Pages.h"
#include "trainer/ui/StatusListener.h"

#include <QDir>
#include <memory>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {
constexpr int kButtonRowY = 192;
constexpr int kButtonHeight = 18;
constexpr int kRunTimerMs = 10000;

// Passes what the training thread shows to the window, in order, as queued calls: the thread
// never touches a widget and never waits for the window.
class DialogRunSink : public trainer::RunSink {
public:
    explicit DialogRunSink(CBrixtrainDlg* dialog) : m_dialog(dialog) {}
    void addLines(const QStringList& lines) override
    {
        post([lines](CBrixtrainDlg* d) { d->processPage()->AddLines(lines); });
    }
    void activityBar(bool on) override
    {
        post([on](CBrixtrainDlg* d) { on ? d->processPage()->StartActivityBar() : d->processPage()->StopActivityBar(); });
    }
    void stageText(const QString& text) override
    {
        post([text](CBrixtrainDlg* d) { d->processPage()->SetStageText(text); });
    }
    void chartValue(double ratio) override
    {
        post([ratio](CBrixtrainDlg* d) { d->processPage()->AddChartValue(ratio); });
    }
    void stageBegin(qint64 msecs) override
    {
        post([msecs](CBrixtrainDlg* d) { d->StageStarted(msecs); });
    }
    void stageEnd() override
    {
        post([](CBrixtrainDlg* d) { d->StageEnded(); });
    }
    void stopRunTimer() override
    {
        post([](CBrixtrainDlg* d) { d->StopRunTimer(); });
    }

private:
    template <class F>
    void post(F call)
    {
        CBrixtrainDlg* dialog = m_dialog;
        platform::postTo(dialog, [dialog, call] { call(dialog); });
    }
    CBrixtrainDlg* m_dialog;
};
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
        QPushButton* button = platform::makeButton(this, b.id, QString::fromLatin1(b.text),
                                                   platform::dluRect(b.x, kButtonRowY, b.width, kButtonHeight));
        if (b.handler)
            connect(button, &QPushButton::clicked, this, b.handler);
        else
            connect(button, &QPushButton::clicked, this, &CBrixtrainDlg::reject);
        if (b.id == 1002)
            m_trainButton = button;
    }

    // The tab control fills the client area but for 34 pixels at the bottom.
    m_tabs = platform::placeControl(new QTabWidget(this), 1024, QRect(0, 0, width(), height() - 34));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->setTabsClosable(false);

    // Each page is a window of its own while it is made, so its controls are named by their
    // ids within the page: the pages use the same ids for different controls.
    m_project = new CProject(nullptr);
    m_process = new CProcess(nullptr);
    m_settings = new CSettings(nullptr);
    m_tabs->addTab(m_project, "Project");
    m_tabs->addTab(m_process, "Process");
    m_tabs->addTab(m_settings, "Settings");
    platform::setControlId(m_project, 1025, this);
    platform::setControlId(m_process, 1026, this);
    platform::setControlId(m_settings, 1027, this);
    // An edit on the Settings page makes the project unsaved, as one on the Project page does.
    connect(m_settings, &CSettings::operatorEdited, m_project, &CProject::markEdited);
    // A loaded project fills the Settings page.
    connect(m_project, &CProject::recordLoaded, this, &CBrixtrainDlg::OnFillSettings);
    // Switching tabs repaints the page being shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = m_tabs->widget(index))
            page->update();
    });

    m_toolFolders = trainer::defaultToolFolders();
    m_runTimer.setInterval(kRunTimerMs);
    connect(&m_runTimer, &QTimer::timeout, this, &CBrixtrainDlg::OnTimer);
}

CBrixtrainDlg::~CBrixtrainDlg()
{
    // However the window ends, the run is stopped and gone before the window.
    m_runWorker.close();
}

void CBrixtrainDlg::OnTrain()
{
    // One set of run state: while a run is under way Train is disabled.
    if (m_runActive)
        return;
    m_runActive = true;
    m_trainButton->setEnabled(false);
    startRun();
    // The status listener, unless one from an earlier Train still listens.
    if (!m_listener || !m_listener->isListening()) {
        delete m_listener;
        m_listener = new CStatusListener(this);
        connect(m_listener, &CStatusListener::statusText, m_process, &CProcess::AddLine);
        connect(m_listener, &CStatusListener::endReceived, this, &CBrixtrainDlg::OnStatusEnd);
        m_listener->start();
    }
    m_runStart = QDateTime::currentDateTime();
    m_runTimer.start();
    Toast::Show("Brix Trainer is live!", 2, this);
}

void CBrixtrainDlg::startRun()
{
    // The run works from a snapshot of the pages taken here, on the window's thread.
    trainer::RunSnapshot snapshot;
    m_project->GetProjectFields(snapshot.job);
    m_settings->GetSettingsFields(snapshot.job);
    snapshot.dataFolder = platform::productDataFolder();
    snapshot.toolFolders = m_toolFolders;
    snapshot.currentFolder = QDir::currentPath();
    snapshot.started = QDateTime::currentDateTime();

    // The outcome passes from the work to its finished notice.
    auto outcome = std::make_shared<std::optional<trainer::RunOutcome>>();
    const bool started = m_runWorker.start(
        [this, snapshot = std::move(snapshot), outcome](const platform::StopToken& stop) {
            DialogRunSink sink(this);
            *outcome = trainer::runJob(snapshot, sink, stop.stdToken());
        },
        [this, outcome](const platform::WorkEnd& end) { finishRun(outcome->value_or(trainer::RunOutcome::Failed), end); });
    if (!started)
        RunEnded();
}

void CBrixtrainDlg::finishRun(trainer::RunOutcome outcome, const platform::WorkEnd& end)
{
    m_lastOutcome = outcome;
    if (end.failed)
        m_process->AddLine(QStringLiteral("No can do! The training run broke off: %1").arg(QString::fromStdString(end.error)));
    RunEnded();
}

void CBrixtrainDlg::stopRunAndWait()
{
    // Everything the run posted, its last lines too, is shown before this returns.
    m_runWorker.stopAndJoin();
}

void CBrixtrainDlg::RunEnded()
{
    m_runActive = false;
    m_trainButton->setEnabled(true);
}

void CBrixtrainDlg::StopRunTimer() { m_runTimer.stop(); }

void CBrixtrainDlg::StageStarted(qint64 msecsSinceEpoch)
{
    m_stageStartMs = msecsSinceEpoch;
    m_stageRunning = true;
}

void CBrixtrainDlg::StageEnded() { m_stageRunning = false; }

void CBrixtrainDlg::OnTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 totalMs = m_runStart.isValid() ? m_runStart.msecsTo(now) : 0;
    m_process->DrawTotalTime(trainer::formatRunSpan((totalMs + 500) / 1000));
    if (m_stageRunning) {
        const qint64 stageMs = now.toMSecsSinceEpoch() - m_stageStartMs;
        m_process->SetStageTime(trainer::formatRunSpan((stageMs + 500) / 1000));
    }
}

void CBrixtrainDlg::OnFillSettings(const trainer::JobRecord& record) { m_settings->FillSettings(record); }

void CBrixtrainDlg::OnNewProject()
{
    m_settings->SetDefaults();
    m_project->NewProject();
}

void CBrixtrainDlg::OnResetDefaults()
{
    m_settings->SetDefaults();
    m_project->ResetSampleSize();
    m_project->markEdited();
}

void CBrixtrainDlg::OnSaveProject()
{
    trainer::JobRecord record;
    m_settings->GetSettingsFields(record);
    m_project->SaveProject(record);
}

bool CBrixtrainDlg::stopRunBeforeClosing()
{
    // A second close while the first waits for the run to stop changes nothing.
    if (m_closing)
        return false;
    if (!m_runActive)
        return true;
    const auto answer = platform::askMessageBox(this, QMessageBox::Question, QStringLiteral("Brix Trainer"),
                                                kStopQuestion, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    m_closing = true;
    stopRunAndWait();
    m_closing = false;
    RunEnded();
    return true;
}

void CBrixtrainDlg::OnStatusEnd()
{
    m_process->StopActivityBar();
    m_process->AddLine(trainer::kTerminatingLine);
}

bool CBrixtrainDlg::closeTheDoneWay()
{
    if (!stopRunBeforeClosing())
        return false;
    m_project->SaveRecentLists();
    return true;
}

void CBrixtrainDlg::reject()
{
    if (closeTheDoneWay())
        QDialog::reject();
}

void CBrixtrainDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog, as it always has, but the way Done does: a run is asked about
    // and the recent-items lists are stored.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (closeTheDoneWay())
            QDialog::accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
