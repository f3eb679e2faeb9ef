/*
 * Builds a dialog with four edit fields and their arrows from the kThresholdFields table, where
 * index i ties together the table entry, the edit, the arrows, the slot and the horizontal
 * position. The free functions parse, format and step a field's text. Both the arrows and a
 * finished edit end by storing the shown value into the field's atomic member of the live
 * settings, reached through the table's member pointer.
 */
#include "multianalyzer/ui/CSegmentationControl.h"

#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/ui/UpDownArrows.h"
#include "platform/CNumbers.h"
#include "platform/Controls.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"

#include <QLineEdit>

#include <cmath>

namespace nimbrel {
namespace {

constexpr double kHighest = 255.0; // the upper arrow stops raising here

} // namespace

// Each entry lists the edit id, arrows id, step, floor, decimals and live member. The order must
// match kLeft and kHandlers in the constructor.
const std::array<ThresholdField, 4> kThresholdFields = {{
    {1009, 1008, 1.0, 1.0, 0, &LiveSettings::binaryThreshold},
    {1010, 1011, 1.0, 1.0, 0, &LiveSettings::binarySetTo},
    {1012, 1013, 0.1, 0.1, 2, &LiveSettings::peaksThreshold},
    {1014, 1015, 0.1, 0.1, 2, &LiveSettings::peaksSetTo},
}};

double thresholdValue(const QString& text)
{
    const double value = platform::toDoubleLikeC(text);
    // Text such as "inf" or "nan" would otherwise reach the live settings, so it counts as 0 like
    // any non-number.
    return std::isfinite(value) ? value : 0.0;
}

QString thresholdText(const ThresholdField& field, double value)
{
    // For example, 12.3456 shows as "12" in a 0-decimal field and as "12.35" in a 2-decimal one.
    return QString::asprintf(field.decimals == 0 ? "%.0f" : "%.02f", value);
}

ThresholdStep stepThreshold(const ThresholdField& field, const QString& text, int change)
{
    const double shown = thresholdValue(text);
    double value = shown;
    // The upper arrow sends a negative change. For a peaks field showing "0.30", -1 gives 0.4.
    // "255" or above stays put, and the lower arrow stops once the value is at or below the floor,
    // e.g. "0.10" with floor 0.1.
    if (change < 0 && shown < kHighest)
        value = shown + field.step;
    else if (change > 0 && shown > field.floor)
        value = shown - field.step;
    if (value == shown)
        return {shown, false};
    // In use is what the field will show.
    return {thresholdValue(thresholdText(field, value)), true};
}

CSegmentationControl::CSegmentationControl(LiveSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Segmentation Control"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    resize(platform::dluSize(237, 56));

    using platform::dluRect;
    platform::makeLabel(this, QStringLiteral("Binary Image Threshold"), dluRect(12, 6, 76, 8));
    platform::makeLabel(this, QStringLiteral(">"), dluRect(12, 18, 8, 8));
    platform::makeLabel(this, QStringLiteral("Set To"), dluRect(66, 18, 22, 8));
    platform::makeLabel(this, QStringLiteral("Peaks Threshold"), dluRect(126, 6, 53, 8));
    platform::makeLabel(this, QStringLiteral(">"), dluRect(126, 18, 8, 8));
    platform::makeLabel(this, QStringLiteral("Set To"), dluRect(180, 18, 22, 8));

    // The left edges in dialog units. Each 40-wide edit has its 10-wide arrows at kLeft + 40.
    constexpr std::array<int, 4> kLeft = {12, 66, 126, 180};
    using Handler = void (CSegmentationControl::*)(int);
    // The slots are in table order; each one calls onArrows with its own index.
    constexpr std::array<Handler, 4> kHandlers = {
        &CSegmentationControl::OnDeltaposBinaryThreshold, &CSegmentationControl::OnDeltaposBinarySetTo,
        &CSegmentationControl::OnDeltaposPeaksThreshold, &CSegmentationControl::OnDeltaposPeaksSetTo};
    for (std::size_t i = 0; i < kThresholdFields.size(); ++i) {
        const ThresholdField& field = kThresholdFields[i];
        QLineEdit* edit = platform::makeEdit(this, field.editId, dluRect(kLeft[i], 30, 40, 14));
        edit->setText(thresholdText(field, (m_settings.*field.live).load()));
        // i is captured by value, so each edit reports its own field index.
        connect(edit, &QLineEdit::editingFinished, this, [this, i] { onEditFinished(int(i)); });
        m_edits[i] = edit;

        // Arrow keys step the arrows while they have focus; they are not a tab stop.
        auto* arrows = new UpDownArrows(this, dluRect(kLeft[i] + 40, 30, 10, 14), UpDownArrows::Options{true, false});
        platform::setControlId(arrows, field.arrowsId, this);
        connect(arrows, &UpDownArrows::deltaPos, this, kHandlers[i]);
        m_arrows[i] = arrows;
    }
}

CSegmentationControl::~CSegmentationControl()
{
    // A focused field says editingFinished as it goes; the settings it would write may be gone.
    platform::disconnectChildrenFrom(this);
}

void CSegmentationControl::onArrows(int field, int change)
{
    const ThresholdField& f = kThresholdFields[std::size_t(field)];
    QLineEdit* edit = m_edits[std::size_t(field)];
    // The step is taken from the text as shown, even if editing has not finished yet.
    const ThresholdStep step = stepThreshold(f, edit->text(), change);
    if (step.changed)
        edit->setText(thresholdText(f, step.value));
    (m_settings.*f.live).store(step.value);
}

void CSegmentationControl::onEditFinished(int field)
{
    const ThresholdField& f = kThresholdFields[std::size_t(field)];
    QLineEdit* edit = m_edits[std::size_t(field)];
    // For example, "7.9" in a 0-decimal field becomes "8", and 8 is stored. Text that is not a
    // number becomes "0".
    const QString shown = thresholdText(f, thresholdValue(edit->text()));
    // The text is only rewritten when it differs from its formatted form.
    if (edit->text() != shown)
        edit->setText(shown);
    (m_settings.*f.live).store(thresholdValue(shown));
}

} // namespace nimbrel
