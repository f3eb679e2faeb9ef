#pragma once
// Brixtrain's main window: five buttons and the tab control with the three pages.
#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <atomic>

class QPushButton;
class QTabWidget;
class CProject;
class CProcess;
class CSettings;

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
    // Stops the run timer (the training thread asks for it when Quellar's run completes).
    void StopRunTimer();
    bool runTimerActive() const { return m_runTimer.isActive(); }

    // Stage clock, set by the training run when Quellar reports a stage start and end.
    void StageStarted();
    void StageEnded();

    // One tick of the run timer: total time and, while a stage runs, the stage time.
    void OnTimer();

public slots:
    void OnTrain();
    void OnNewProject();
    void OnResetDefaults();
    void OnSaveProject();
    void reject() override; // Done, Esc and the close box

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The run itself (tool runs and status listener) starts here.
    virtual void StartRunThreads() {}

private:
    QTabWidget* m_tabs = nullptr;
    CProject* m_project = nullptr;
    CProcess* m_process = nullptr;
    CSettings* m_settings = nullptr;
    QPushButton* m_trainButton = nullptr;
    QTimer m_runTimer;
    QDateTime m_runStart;
    std::atomic<qint64> m_stageStartMs{0};
    std::atomic<bool> m_stageRunning{false};
    bool m_runActive = false;
};

// The one trainer window, for the run's threads.
extern CBrixtrainDlg* g_pTrainerDlg;
