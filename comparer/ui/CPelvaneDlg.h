#pragma once
// Pelvane's main window: two cascades, A and B, run side by side on one source; four sliders
// set each cascade's scale factor and neighbours, drawn as bars with their values; a two-band
// meter shows the detections per frame of each. Each Start runs one more compare worker;
// Stop stops them all.
#include "comparer/core/CompareController.h"
#include "comparer/core/SliderRules.h"
#include "widgets/RunNotices.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

namespace rtChartFramework {
class CLegend;
class CMultiMeterChart;
class CProgressBar;
} // namespace rtChartFramework
class ButtonHoverProc;
class CViewArea;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSlider;
class RecentCombo;

class CPelvaneDlg : public QDialog {
    Q_OBJECT
public:
    // The four sliders in the order of their bars: scale A, neighbours A, scale B, neighbours B.
    enum class Slider { ScaleA, NeighboursA, ScaleB, NeighboursB };

    explicit CPelvaneDlg(QWidget* parent = nullptr);
    ~CPelvaneDlg() override;

    // What the workers read; only this window writes it (through its controller).
    const pelvane::CompareState& compareState() const { return m_controller.state(); }

    QComboBox* combo(pelvane::Cascade which) const;
    QComboBox* sourceCombo() const { return m_sourceCombo; }
    QSlider* slider(Slider which) const { return m_sliders[index(which)].slider; }
    rtChartFramework::CProgressBar* bar(Slider which) const { return m_sliders[index(which)].bar; }
    // The value text beside a slider's bar; none before its first move or Start.
    std::optional<QString> valueText(Slider which) const { return m_sliders[index(which)].text; }
    rtChartFramework::CMultiMeterChart* meter() const { return m_meter; }
    CViewArea* view(pelvane::Cascade which) const;
    ButtonHoverProc* hoverHelp() const { return m_hover; }

    // Tests hand the workers fake sources before Start.
    void setFrameSourceFactory(detection::FrameSourceFactory factory)
    {
        m_controller.setFrameSourceFactory(std::move(factory));
    }
    // Compare workers started and not yet returned.
    int workersRunning() const { return m_controller.running(); }

    // Where a slider's value text stands (its top-left corner, client pixels).
    static QPoint valueTextPosition(Slider which);
    static QFont valueTextFont();

public slots:
    void OnStartCompare();
    void OnStopCompare();
    void OnFindCascadeA();
    void OnFindCascadeB();
    void OnFindSource();
    void accept() override; // OK: store the three lists, then close
    void reject() override; // Esc and the close box: close without storing

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class WindowSink;
    struct SliderParts {
        QSlider* slider = nullptr;
        rtChartFramework::CProgressBar* bar = nullptr;
        int position = 0; // the position last applied to the bar
        std::optional<QString> text;
    };

    static std::size_t index(Slider which) { return static_cast<std::size_t>(which); }
    static pelvane::SliderKind kindOf(Slider which);
    void createTemplateControls();
    void createRunTimeControls();
    void OnHScroll(Slider which);
    void applySlider(Slider which, int position);
    void findCascade(pelvane::Cascade which);
    void UpdateSourceHistory();
    void closeWith(int result);

    widgets::RunNotices m_notices;
    std::unique_ptr<WindowSink> m_sink;

    QComboBox* m_cascadeACombo = nullptr;
    QComboBox* m_cascadeBCombo = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    RecentCombo* m_recentA = nullptr; // each owned by its combo box
    RecentCombo* m_recentB = nullptr;
    RecentCombo* m_recentSources = nullptr;
    QRadioButton* m_white = nullptr;
    std::array<SliderParts, 4> m_sliders;
    rtChartFramework::CMultiMeterChart* m_meter = nullptr;
    rtChartFramework::CLegend* m_legend = nullptr;
    CViewArea* m_viewA = nullptr;
    CViewArea* m_viewB = nullptr;
    ButtonHoverProc* m_hover = nullptr;
    pelvane::CompareController m_controller; // last: its runs end before anything above goes
};
