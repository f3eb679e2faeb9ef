#pragma once
// Brixtrain's main window: five buttons and the tab control with the three pages; the run
// state (one run at a time) and the run timer.
#include "platform/Worker.h"
#include "trainer/core/JobRecord.h"
#include "trainer/core/JobRun.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <optional>

class QPushButton;
class QTabWidget;
class CProject;
class CProcess;
class CSettings;
class CStatusListener;

class CBrixtrainDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrixtrainDlg(QWidget* parent = nullptr);
    ~CBrixtrainDlg() override;

    CProject* projectPage() const { return m_project; }
    CProcess* processPage() const { return m_process; }
    CSettings* settingsPage() const { return m_settings; }
    QTabWidget* tabs() const { return m_tabs; }

    bool runActive() const { return m_runActive; }
    // Called when a run ends in any way: Train works again.
    void RunEnded();
    // Stops the run timer (the training run asks for it when Quellar's run completes).
    void StopRunTimer();
    bool runTimerActive() const { return m_runTimer.isActive(); }
    // How the last run ended (nothing before the first has ended).
    std::optional<trainer::RunOutcome> lastRunOutcome() const { return m_lastOutcome; }

    // Stage clock, set by the training run when Quellar reports a stage start and end.
    void StageStarted(qint64 msecsSinceEpoch);
    void StageEnded();
    bool stageRunning() const { return m_stageRunning; }

    // One tick of the run timer: total time and, while a stage runs, the stage time.
    void OnTimer();

    // A loaded record into the Settings page.
    void OnFillSettings(const trainer::JobRecord& record);
    // The status listener received its end code: the activity bar stops.
    void OnStatusEnd();

    // Where the tools are looked for (the program's folder, then PATH, unless set).
    void setToolFolders(const QStringList& folders) { m_toolFolders = folders; }

    // The status listener started by the first Train (nothing before).
    CStatusListener* statusListener() const { return m_listener; }

    static inline const QString kStopQuestion = QStringLiteral("Training is under way. Stop it and close?");

public slots:
    void OnTrain();
    void OnNewProject();
    void OnResetDefaults();
    void OnSaveProject();
    void reject() override; // Done, Esc and the close box

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startRun();
    void finishRun(trainer::RunOutcome outcome, const platform::WorkEnd& end);
    // Asks a running training to stop and waits for it while events keep flowing.
    void stopRunAndWait();
    // Before the window closes: with a run under way, asks, and on Yes stops it. True when
    // the window may close.
    bool stopRunBeforeClosing();
    // What Done does before the window closes (Enter too): the run asked about, the recent
    // lists stored. False when the window stays.
    bool closeTheDoneWay();

    QTabWidget* m_tabs = nullptr;
    CProject* m_project = nullptr;
    CProcess* m_process = nullptr;
    CSettings* m_settings = nullptr;
    QPushButton* m_trainButton = nullptr;
    QTimer m_runTimer;
    QDateTime m_runStart;
    qint64 m_stageStartMs = 0;
    bool m_stageRunning = false;
    bool m_runActive = false;
    bool m_closing = false; // closing was answered Yes and waits for the run to stop
    QStringList m_toolFolders;
    platform::Worker m_runWorker; // the training run
    std::optional<trainer::RunOutcome> m_lastOutcome;
    CStatusListener* m_listener = nullptr;
};
