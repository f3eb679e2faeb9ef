#pragma once
// The Settings page: the training parameters handed to Brix Quellar and the blur threshold
// of the positive-image check.
#include "trainer/core/JobRecord.h"
#include "trainer/ui/TrainerPage.h"

class QComboBox;
class QLineEdit;

class CSettings : public CTrainerPage {
    Q_OBJECT
public:
    explicit CSettings(QWidget* parent);

    // The defaults of a new job in the eight edits; the first entry of each choice.
    void SetDefaults();
    // The page into the record's settings fields (each overwritten): the edit texts as
    // typed, each choice as its index in decimal ("-1" when none is selected).
    void GetSettingsFields(trainer::JobRecord& record) const;
    // The reverse: the edits get the record's texts, each choice the index its field reads as
    // (no selection when that is not an entry).
    void FillSettings(const trainer::JobRecord& record);

signals:
    // The operator changed a value (typing or a choice).
    void operatorEdited();

private:
    QLineEdit* edit(trainer::JobField field) const;
    QComboBox* m_mode = nullptr;
    QComboBox* m_feature = nullptr;
    QComboBox* m_boost = nullptr;
    std::vector<std::pair<trainer::JobField, QLineEdit*>> m_edits;
};
