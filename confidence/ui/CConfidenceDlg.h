#pragma once
// Confidence's main window: one cascade on one source, with the cascade's 14 training
// parameters beside the view, sliders for the scale factor, the neighbours and the speed,
// and a strip chart of every detection's weight under the view. Each Start runs one more
// worker; Stop stops them all.
#include "confidence/core/ConfidenceController.h"
#include "formats/cascade/CascadeParameters.h"
#include "widgets/RunNotices.h"

#include <QDialog>

#include <array>
#include <optional>

class ButtonHoverProc;
class CViewArea;
class QComboBox;
class QRadioButton;
class QSlider;
class RecentCombo;

namespace confidence {

class CConfidenceChart;

class CConfidenceDlg : public QDialog {
    Q_OBJECT
public:
    using Parameters = std::array<QString, cascade::CascadeFile::kTagCount>;

    explicit CConfidenceDlg(QWidget* parent = nullptr);
    ~CConfidenceDlg() override;

    // What the workers read; only this window writes it (through its controller).
    const ConfidenceState& confidenceState() const { return m_controller.state(); }

    QComboBox* cascadeCombo() const { return m_cascadeCombo; }
    QComboBox* sourceCombo() const { return m_sourceCombo; }
    QSlider* scaleSlider() const { return m_scaleSlider; }
    QSlider* neighboursSlider() const { return m_neighboursSlider; }
    QSlider* speedSlider() const { return m_speedSlider; }
    QRadioButton* whiteRadio() const { return m_white; }
    CViewArea* viewArea() const { return m_view; }
    CConfidenceChart* chart() const { return m_chart; }
    ButtonHoverProc* hoverHelp() const { return m_hover; }
    const Parameters& parameters() const { return m_parameters; }
    const QString& cascadePath() const { return m_cascadePath; }
    // The bars' values and texts as painted; none before the initial labels.
    std::optional<int> scaleBarValue() const { return m_scaleBar; }
    std::optional<int> neighboursBarValue() const { return m_neighboursBar; }
    const QString& scaleText() const { return m_scaleText; }
    const QString& neighboursText() const { return m_neighboursText; }

    // Tests hand the workers fake sources before Start.
    void setFrameSourceFactory(detection::FrameSourceFactory factory)
    {
        m_controller.setFrameSourceFactory(std::move(factory));
    }
    // Workers started and not yet returned.
    int workersRunning() const { return m_controller.running(); }

    // Where the painted items stand (client pixels).
    static QPoint parameterPosition(std::size_t index);
    static QFont valueFont();
    static QFont valueTextFont();

public slots:
    void OnStartAnalyzer();
    void OnStopAnalyzer();
    void OnFindCascade();
    void OnFindSource();
    void accept() override; // OK: store both lists, then close
    void reject() override; // Esc and the close box: close without storing

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class WindowSink;

    void createTemplateControls();
    void createRunTimeButtons();
    void OnInitLabels();
    void OnHScroll(QSlider* slider);
    void OnSelchangeCascade(int index);
    void OnSelchangeSource(const QString& textBeforePick);
    void readCascadeParameters();
    void closeWith(int result);

    widgets::RunNotices m_notices;
    std::unique_ptr<WindowSink> m_sink;

    QComboBox* m_cascadeCombo = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    RecentCombo* m_recentCascades = nullptr; // each owned by its combo box
    RecentCombo* m_recentSources = nullptr;
    QSlider* m_scaleSlider = nullptr;
    QSlider* m_neighboursSlider = nullptr;
    QSlider* m_speedSlider = nullptr;
    QRadioButton* m_white = nullptr;
    CViewArea* m_view = nullptr;
    CConfidenceChart* m_chart = nullptr;
    ButtonHoverProc* m_hover = nullptr;

    QString m_cascadePath;
    Parameters m_parameters;
    std::optional<int> m_scaleBar;
    std::optional<int> m_neighboursBar;
    QString m_scaleText;
    QString m_neighboursText;
    ConfidenceController m_controller; // last: its runs end before anything above goes
};

} // namespace confidence
