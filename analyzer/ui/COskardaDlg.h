#pragma once
// Oskarda's main window: cascade, source and record folder, the detector's scale factor and
// neighbours, and detection, video and recording switches for a small and a large view.
#include "analyzer/core/AnalysisController.h"
#include "widgets/RunNotices.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <memory>
#include <vector>

namespace rtChartFramework {
class CMeterChart;
}
class ButtonHoverProc;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSlider;
class CCascadeDetails;
class RecentCombo;
class CViewArea;

class COskardaDlg : public QDialog {
    Q_OBJECT
public:
    explicit COskardaDlg(QWidget* parent = nullptr);
    ~COskardaDlg() override;

    // The state the worker reads; only this window's thread writes it (the window and its
    // controller).
    oskarda::RunState& runState() { return m_controller->state(); }
    const oskarda::RunState& runState() const { return m_controller->state(); }

    // Callable from the worker: replaces a view's image and asks for one repaint.
    void presentFrame(oskarda::View view, const cv::Mat& bgra);
    CViewArea* viewArea(oskarda::View view) const;

    QComboBox* cascadeCombo() const { return m_cascadeCombo; }
    QComboBox* sourceCombo() const { return m_sourceCombo; }
    QComboBox* recordFolderCombo() const { return m_recordCombo; }
    const std::vector<CCascadeDetails*>& cascadeDetails() const { return m_details; }
    rtChartFramework::CMeterChart* scaleFactorMeter() const { return m_scaleMeter; }
    rtChartFramework::CMeterChart* neighboursMeter() const { return m_neighboursMeter; }
    ButtonHoverProc* hoverHelp() const { return m_hover; }
    // Which bitmap a run-time button shows now (132 ... 135).
    int bitmapOf(int buttonId) const;

    // Tests replace the capture with a fake before Start.
    void setFrameSourceFactory(detection::FrameSourceFactory factory);
    bool workerActive() const;

public slots:
    void OnToggleDetectSmall();
    void OnToggleVideoSmall();
    void OnToggleRecordSmall();
    void OnToggleDetectLarge();
    void OnToggleVideoLarge();
    void OnToggleRecordLarge();
    void OnFindCascade();
    void OnFindSource();
    void OnFindRecordDirectory();
    void OnStartAnalyzer();
    void OnStopAnalyzer();
    void OnCascadeDetails();
    void accept() override; // OK: store the recent lists, then close
    void reject() override; // Esc and the close box: close without storing

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class WindowSink;
    enum class Field { Cascade, Source, RecordFolder };

    void createTemplateControls();
    void createRunTimeButtons();
    void createMeters();
    void toggleSwitch(int buttonId);
    void setBitmap(int buttonId, int bitmapId);
    void onScroll(QSlider* slider);
    void onSelectionChange(Field field, const QString& textBeforePick);
    void addToHistory(Field field, const QString& text);
    void goIdle();
    // What the run posts through the notices; neither comes once the window is closing.
    void onRunFailed(const QString& text);
    void onRecordingFailed(oskarda::View view, const QString& folder);
    void closeWith(int result);
    QComboBox* comboOf(Field field) const;
    RecentCombo* recentOf(Field field) const;

    widgets::RunNotices m_notices;
    std::unique_ptr<WindowSink> m_sink;
    std::unique_ptr<oskarda::AnalysisController> m_controller; // the runs, and the state they read
    oskarda::RunState& m_state;                                // the controller's

    QComboBox* m_cascadeCombo = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    QComboBox* m_recordCombo = nullptr;
    QSlider* m_scaleSlider = nullptr;
    QSlider* m_neighboursSlider = nullptr;
    rtChartFramework::CMeterChart* m_scaleMeter = nullptr;
    rtChartFramework::CMeterChart* m_neighboursMeter = nullptr;
    ButtonHoverProc* m_hover = nullptr;
    QRadioButton* m_white = nullptr;
    QRadioButton* m_black = nullptr;
    CViewArea* m_smallView = nullptr;
    CViewArea* m_largeView = nullptr;
    std::array<QPushButton*, 8> m_buttons{}; // 1026 ... 1033
    std::array<int, 8> m_bitmaps{};
    RecentCombo* m_recentCascades = nullptr; // each owned by its combo box
    RecentCombo* m_recentSources = nullptr;
    RecentCombo* m_recentRecordFolders = nullptr;
    std::vector<CCascadeDetails*> m_details; // each "?" makes one more; they live with the window
    int m_sourceComboLeft = 0;
    int m_initialWidth = 0;
};
