#pragma once
// Tolvane's window: a recent-files combo box, Start and Stop, and the four views of the
// sample being shown, painted from the last set of images a worker handed over.
#include "platform/Worker.h"
#include "vectortools/tolvane/SampleAnalysis.h"
#include "widgets/PictureHandOver.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <chrono>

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
    // Workers whose end has not been handled yet.
    int activeWorkers() const { return m_workers.unfinished(); }
    // View sets handed over so far, and the last one (for tests).
    int viewsShown() const { return m_viewsShown; }
    tolvane::SampleViews lastViews() const;
    RecentCombo* recentFiles() const { return m_recent; }
    ButtonHoverProc* hoverHelp() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearViews();
    void showViews(const tolvane::SampleViews& views);
    void workerStopAction();

    QComboBox* m_combo = nullptr;
    RecentCombo* m_recent = nullptr;
    ButtonHoverProc* m_hover = nullptr;
    std::chrono::milliseconds m_pace{1000};

    // Whether the window shows a run: set by Start, cleared by Stop, by a worker's end and by
    // closing. Each worker has its own stop token; Stop and any worker's end ask all of them
    // to stop.
    bool m_running = false;
    bool m_closing = false;

    pictureHandOver::NewestPicture<tolvane::SampleViews> m_views;
    std::atomic<int> m_viewsShown{0};

    // Declared last, so it goes first: the workers are joined before the views they hand
    // over go, even without close().
    platform::WorkerSet m_workers;
};
