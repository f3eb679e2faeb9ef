#pragma once
// Nimbrel's main window: the video, six cascade slots (on/off, cascade, scale factor,
// neighbours, colour, cascade lookup, statistics) each with its strip chart above, the
// source and the mode buttons. The runs, the live settings they read and the statistics they
// keep belong to the run controller; the window keeps only what it shows.
#include "multianalyzer/core/OverlayLine.h"
#include "multianalyzer/core/MultiCascadeController.h"
#include "multianalyzer/core/SystemLoadMeasurement.h"
#include "widgets/PictureHandOver.h"
#include "widgets/RunNotices.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace cv {
class Mat;
}
namespace nimbrel {
class CDisplayOnDesktop;
class CPerformance;
class CSegmentationControl;
}
class ButtonHoverProc;
class CHorizontalScrollChart;
class CPersist;
class CShowStats;
class CViewArea;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class RecentCombo;
class UpDownArrows;

class CNimbrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNimbrelDlg(QWidget* parent = nullptr);
    ~CNimbrelDlg() override;

    // The client area holds every control: the statistics buttons end at x 982, "Done" at y 579.
    static constexpr int kClientWidth = 990;
    static constexpr int kClientHeight = 585;
    static constexpr int kStatsTimerMs = 5000;
    // The runs, and what they work on.
    nimbrel::MultiCascadeController& runs() { return *m_runs; }
    nimbrel::LiveSettings& liveSettings() { return m_runs->liveSettings(); }
    nimbrel::SlotStatsTable& slotStats() { return m_runs->slotStats(); }
    CViewArea* videoArea() const { return m_video; }
    CHorizontalScrollChart* stripChart(int slot) const;
    QComboBox* sourceCombo() const { return m_sourceCombo; }
    QComboBox* cascadeCombo(int slot) const;
    QLineEdit* scaleEdit(int slot) const;
    QLineEdit* neighboursEdit(int slot) const;
    UpDownArrows* scaleSpin(int slot) const;
    UpDownArrows* neighboursSpin(int slot) const;
    CShowStats* statsWindow(int slot) const;
    ButtonHoverProc* hoverHelp() const { return m_hover; }
    QTimer* statsTimer() const { return m_statsTimer; }
    // The desktop overlay while data to desktop is on, else null.
    nimbrel::CDisplayOnDesktop* overlay() const;
    // The performance window of the current (or last) run, else null.
    nimbrel::CPerformance* performanceWindow() const;
    // The segmentation control while segmentation is on, else null.
    nimbrel::CSegmentationControl* segmentationControl() const;
    CPersist& cascadeList() const;
    CPersist& sourceList() const;
    // The source text as the last history update took it from the source box.
    QString sourceText() const { return m_sourceText; }
    // Which image a bitmap button shows now (130 ... 146), 0 for another id.
    int bitmapOf(int buttonId) const;

    // What a run does on the worker's thread with the texts Start took (tests give their own).
    using RunWork = nimbrel::RunWork;
    void setRunWork(RunWork work) { m_runs->setRunWork(std::move(work)); }
    // A run is going while its worker is alive (the run never clears the running flag).
    bool runGoing() const { return m_runs->runGoing(); }
    // No thread left to join and no notice left to deliver.
    bool workerIdle() const { return m_runs->workerIdle(); }

    // What a run hands to the window, from the run's thread. None of these waits for the
    // window, so neither Stop nor closing can deadlock with the run.
    // The shown frame (BGRA 640 x 480): the video area keeps the latest, one repaint pending.
    void runFrame(const cv::Mat& bgra);
    // One frame's lines for the desktop overlay: only the latest list is kept and handed to
    // the overlay on this window's thread; with no overlay open they are dropped.
    void runOverlayLines(nimbrel::OverlayLines lines);
    // A notice of the run, shown as a toast on this window's thread unless the window is
    // closing by then. A recorder that did not open also turns the recorder off.
    void runNotice(const QString& text, int durationMs, bool recorderFailed = false);

public slots:
    void OnFindSource();
    void UpdateSourceHistory();
    void OnFindCascade(int slot);
    void OnToggleSlot(int slot);
    void OnDeltaposScaleFactor(int slot, int change);
    void OnDeltaposNeighbors(int slot, int change);
    // The colour buttons: slot `slot` takes colour `colourIndex` of the colour table.
    void OnColor(int slot, int colourIndex);
    void OnStartAnalyzer();
    void OnStopAnalyzer();
    void OnToggleRecorder();
    void OnToggleFrameByFrame();
    void OnToggleDataToDesktop();
    void OnCloseOverlay();
    void OnToggleSegmentation();
    void OnShowStats(int slot);
    // The statistics timer: refreshes the open statistics windows.
    void OnStatsTimer();
    // Done, Esc, Enter and the close box all end here: the recent lists are saved, the window
    // and its own windows leave the screen, and the run ends behind them.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The space bar in frame-by-frame mode, for every window of the program.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WindowSink;
    struct SlotRow {
        QPushButton* toggle = nullptr;
        QComboBox* cascade = nullptr;
        QLineEdit* scale = nullptr;
        UpDownArrows* scaleSpin = nullptr;
        QLineEdit* neighbours = nullptr;
        UpDownArrows* neighboursSpin = nullptr;
        RecentCombo* recent = nullptr; // owned by its box
        std::unique_ptr<CHorizontalScrollChart> chart;
        QPointer<CShowStats> stats;
    };

    void createTemplateControls();
    void createRunTimeControls();
    void createStripCharts();
    void fillRecentLists();
    QPushButton* makeBitmapButton(int id, const QRect& rect, int bitmap, bool tabStop = false);
    void setBitmap(int buttonId, int bitmap);
    void toast(const QString& text, double seconds);
    void rememberSource(const QString& text);
    void onScaleTyped(int slot);
    void onNeighboursTyped(int slot);
    void closeWindows();
    void removePerformanceWindow();
    nimbrel::RunTexts takeRunTexts();
    void onRunEnded(const platform::WorkEnd& end);
    void deliverOverlayLines();
    void showRunNotice(const QString& text, int durationMs, bool recorderFailed);
    void saveRecentLists();

    std::array<SlotRow, nimbrel::kSlotCount> m_rows;
    std::unique_ptr<pictureHandOver::RepaintGate> m_chartRepaint;

    CViewArea* m_video = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    RecentCombo* m_recentSources = nullptr; // owned by its box
    ButtonHoverProc* m_hover = nullptr;
    QTimer* m_statsTimer = nullptr;
    QPointer<nimbrel::CDisplayOnDesktop> m_overlay;
    QPointer<nimbrel::CPerformance> m_performance;
    QPointer<nimbrel::CSegmentationControl> m_segmentation;
    nimbrel::SystemLoadMeasurement m_loadMeasurement; // the performance windows' own, kept between them
    QHash<int, QPushButton*> m_bitmapButtons;
    QHash<int, int> m_bitmaps;
    QString m_sourceText;
    // The latest overlay lines of the run, handed on to the overlay on this window's thread.
    pictureHandOver::NewestPicture<nimbrel::OverlayLines> m_overlayLines;
    widgets::RunNotices m_notices; // before the runs: their notices go through it
    std::unique_ptr<WindowSink> m_sink;
    std::unique_ptr<nimbrel::MultiCascadeController> m_runs; // after everything its runs use, so it goes first
};
