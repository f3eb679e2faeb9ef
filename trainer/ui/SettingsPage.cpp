/*
 * Builds the settings form from a table: eight length-limited edits, each tied to a job field, and
 * three drop-down choices. m_edits keeps the field-to-edit pairs in table order. SetDefaults,
 * GetSettingsFields and FillSettings move values between those pairs and a JobRecord. Operator
 * typing or choosing emits operatorEdited, while the programmatic updates in those methods do not.
 */
#include "trainer/ui/SettingsPage.h"

#include "platform/Controls.h"
#include "platform/WinRect.h"
#include "trainer/core/WordMaps.h"

#include <QComboBox>
#include <QLineEdit>

using trainer::Choice;
using trainer::JobField;

namespace {
// Left, top, right, bottom in page pixels.
QRect pageRect(int left, int top, int right, int bottom) { return platform::WinRect{left, top, right, bottom}.toQRect(); }
} // namespace

CSettings::CSettings(QWidget* parent) : CTrainerPage(parent)
{
    // The blur threshold is limited to 3 characters and every other edit to 15.
    const struct {
        int id;
        JobField field;
        QRect rect;
        int maxLength;
    } edits[] = {
        {1029, JobField::MinHitRate, pageRect(10, 30, 100, 50), 15},
        {1030, JobField::MaxFalseAlarmRate, pageRect(10, 74, 100, 94), 15},
        {1031, JobField::PrecalcValBufSize, pageRect(10, 118, 100, 138), 15},
        {1032, JobField::PrecalcIdxBufSize, pageRect(10, 162, 100, 182), 15},
        {1033, JobField::WeightTrimRate, pageRect(10, 206, 100, 226), 15},
        {1034, JobField::BlurThreshold, pageRect(10, 250, 100, 270), 3},
        {1035, JobField::MaxDepth, pageRect(200, 30, 290, 50), 15},
        {1036, JobField::MaxWeakCount, pageRect(200, 74, 290, 94), 15},
    };
    for (const auto& e : edits) {
        QLineEdit* line = platform::makeEdit(this, e.id, e.rect);
        line->setMaxLength(e.maxLength);
        // The edit signal feeds the page's own signal directly, so no slot sits in between.
        connect(line, &QLineEdit::textEdited, this, &CSettings::operatorEdited);
        m_edits.emplace_back(e.field, line);
    }

    const auto makeChoice = [this](int id, Choice choice, QRect rect) {
        // A drop list allows no free text, so each choice is always an entry index or none.
        QComboBox* combo = platform::makeCombo(this, id, rect, platform::ComboKind::DropList);
        combo->addItems(trainer::comboEntries(choice));
        // Index 0 selects the first entry, so a new page never starts without a choice.
        combo->setCurrentIndex(0);
        // activated fires only for the operator's choice, not for setCurrentIndex from defaults or
        // a record.
        connect(combo, &QComboBox::activated, this, &CSettings::operatorEdited);
        return combo;
    };
    m_mode = makeChoice(1037, Choice::Mode, pageRect(200, 118, 290, 136));
    m_feature = makeChoice(1038, Choice::FeatureType, pageRect(200, 162, 290, 180));
    m_boost = makeChoice(1028, Choice::BoostType, pageRect(200, 206, 290, 224));

    setLabels({
        {{10, 10}, QStringLiteral("Minimum Hit Rate")},
        {{10, 54}, QStringLiteral("Maximum False Alarm")},
        {{10, 98}, QStringLiteral("Pre-Calc Val Buffer Size")},
        {{10, 142}, QStringLiteral("Pre-Calc Idx Buffer Size")},
        {{10, 186}, QStringLiteral("Weight Trim Rate")},
        {{10, 230}, QStringLiteral("Blur Threshold")},
        {{200, 10}, QStringLiteral("Maximum Depth")},
        {{200, 54}, QStringLiteral("Maximum Weak Count")},
        {{200, 98}, QStringLiteral("Mode")},
        {{200, 142}, QStringLiteral("Feature Type")},
        {{200, 186}, QStringLiteral("Boost")},
    });
}

QLineEdit* CSettings::edit(JobField field) const
{
    // A linear search over the eight pairs; a field without an edit on this page gives nullptr.
    for (const auto& [f, line] : m_edits)
        if (f == field)
            return line;
    return nullptr;
}

void CSettings::SetDefaults()
{
    const trainer::JobRecord defaults = trainer::GetDefaultSettings();
    // The defaults fill only the eight edit fields; the three choices simply go back to their
    // first entries.
    for (const auto& [field, line] : m_edits)
        line->setText(defaults[field]);
    m_mode->setCurrentIndex(0);
    m_feature->setCurrentIndex(0);
    m_boost->setCurrentIndex(0);
}

void CSettings::GetSettingsFields(trainer::JobRecord& record) const
{
    // Each edit's text is stored exactly as typed, with no check or trimming.
    for (const auto& [field, line] : m_edits)
        record[field] = line->text();
    // currentIndex is -1 when nothing is selected, and that value is stored as well.
    record[JobField::Mode] = trainer::storedChoice(m_mode->currentIndex());
    record[JobField::FeatureType] = trainer::storedChoice(m_feature->currentIndex());
    record[JobField::BoostType] = trainer::storedChoice(m_boost->currentIndex());
}

void CSettings::FillSettings(const trainer::JobRecord& record)
{
    for (const auto& [field, line] : m_edits)
        line->setText(record[field]);
    // When the stored text matches no entry, the index is -1 and the combo shows no selection.
    m_mode->setCurrentIndex(trainer::comboIndexOf(Choice::Mode, record[JobField::Mode]));
    m_feature->setCurrentIndex(trainer::comboIndexOf(Choice::FeatureType, record[JobField::FeatureType]));
    m_boost->setCurrentIndex(trainer::comboIndexOf(Choice::BoostType, record[JobField::BoostType]));
}
