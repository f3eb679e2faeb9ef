#pragma once
// Tolvane's window: a recent-files combo box, Start and Stop, and the four views of the
// sample being shown, painted from the last set of images a worker handed over.
#include "platform/Threading.h"
#include "vectortools/tolvane/SampleAnalysis.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class QComboBox;
class QPushButton;
class ButtonHoverProc;
class RecentCombo;

class CTolvaneDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTolvaneDlg(QWidget* parent = nullptr);
    ~CTolvaneDlg() override;

    void OnBrowseVectorFile();
    void OnStartAnalysis();
    void OnStopAnalysis();
    void OnClickedOk();

    // Closing (OK, Esc, the close box) stops and joins every worker first.
    void done(int result) override;

    // The wait after each sample: one second, shorter in tests.
    void setSamplePace(std::chrono::milliseconds pace) { m_pace = pace; }
    bool isRunning() const { return m_running; }
    int activeWorkers() const { return m_activeWorkers; }
    // View sets handed over so far, and the last one (for tests).
    int viewsShown() const { return m_viewsShown; }
    tolvane::SampleViews lastViews() const;
    RecentCombo* recentFiles() const { return m_recent; }
    ButtonHoverProc* hoverHelp() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showViews(const tolvane::SampleViews& views);
    void workerStopAction();
    void stopAndJoinWorkers();
    void analysisThreadProc(std::string path);

    QComboBox* m_combo = nullptr;
    RecentCombo* m_recent = nullptr;
    ButtonHoverProc* m_hover = nullptr;
    std::chrono::milliseconds m_pace{1000};

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_activeWorkers{0};
    platform::StopSleeper m_sleeper;
    std::vector<std::thread> m_workers;

    mutable std::mutex m_viewsMutex;
    tolvane::SampleViews m_views;
    std::atomic<bool> m_repaintPending{false};
    std::atomic<int> m_viewsShown{0};
};
