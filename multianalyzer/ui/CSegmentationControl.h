#pragma once
// "Segmentation Control": the four values of the watershed segmentation, stepped with arrows
// or typed. Every step and every finished edit writes the value shown into the live
// settings, where the run takes it at its next frame.
#include <QDialog>
#include <QString>

#include <array>
#include <atomic>

class QLineEdit;
class UpDownArrows;

namespace nimbrel {

class LiveSettings;

// One of the four fields: its edit and arrows, how far an arrow steps, the floor the lower
// arrow stops at, its decimals and the live value it sets.
struct ThresholdField {
    int editId;
    int arrowsId;
    double step;
    double floor;
    int decimals;
    std::atomic<double> LiveSettings::*live;
};

// Binary threshold, binary "Set To", peaks threshold, peaks "Set To".
extern const std::array<ThresholdField, 4> kThresholdFields;

struct ThresholdStep {
    double value = 0;     // the value in use from now on, changed or not
    bool changed = false; // the field then shows `value` in its format
};

// The edit's text as a number the C runtime's way; a non-number or a value that is not finite
// counts as 0.
double thresholdValue(const QString& text);
// One arrow step on the field's text: the upper arrow (change < 0) raises by the step while
// the value is below 255, the lower one (change > 0) lowers by it while the value is above
// the floor. The value is taken as the field shows it.
ThresholdStep stepThreshold(const ThresholdField& field, const QString& text, int change);
// "%.0f" or "%.02f", by the field's decimals.
QString thresholdText(const ThresholdField& field, double value);

class CSegmentationControl : public QDialog {
    Q_OBJECT
public:
    // Shows the four values the live settings hold now, the ones the segmentation uses.
    CSegmentationControl(LiveSettings& settings, QWidget* parent);
    ~CSegmentationControl() override;

    QLineEdit* edit(int field) const { return m_edits[std::size_t(field)]; }
    UpDownArrows* arrows(int field) const { return m_arrows[std::size_t(field)]; }

public slots:
    void OnDeltaposBinaryThreshold(int change) { onArrows(0, change); }
    void OnDeltaposBinarySetTo(int change) { onArrows(1, change); }
    void OnDeltaposPeaksThreshold(int change) { onArrows(2, change); }
    void OnDeltaposPeaksSetTo(int change) { onArrows(3, change); }

private:
    void onArrows(int field, int change);
    // A typed value counts once editing ends: shown in the field's format and put in use.
    void onEditFinished(int field);

    LiveSettings& m_settings;
    std::array<QLineEdit*, 4> m_edits{};
    std::array<UpDownArrows*, 4> m_arrows{};
};

} // namespace nimbrel
