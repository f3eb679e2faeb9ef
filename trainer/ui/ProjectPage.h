#pragma once
// The Project page: the project name, the positive and negative lists, the output folder and
// the sample size; the project file and the four recent-items lists.
#include "trainer/core/JobRecord.h"
#include "trainer/ui/TrainerPage.h"

namespace trainer {
struct LoadJobOutcome;
}

class QComboBox;
class QLineEdit;
class QPushButton;
class RecentCombo;

class CProject : public CTrainerPage {
    Q_OBJECT
public:
    explicit CProject(QWidget* parent);

    // The page's fields into the record: name, the three paths, width and height ("24" when
    // empty). Nothing is refused here.
    void GetProjectFields(trainer::JobRecord& record) const;
    // Puts the page's fields into the record (its settings already filled) and writes the
    // project file, or refuses with a toast. True when the file was written.
    bool SaveProject(trainer::JobRecord& record);
    // Loads the project named in the name field from the data folder.
    void LoadProject();

    // The buttons and the name list.
    void OnOpenProject();
    void OnSelchangeProjectName(const QString& textBeforePick);
    void OnGetPositiveList();
    void OnGetNegativeList();
    void OnGetCascadeDirectory();

    // New Project: the name, the lists and the folder emptied, width and height "24".
    void NewProject();
    // Reset Defaults: width and height "24"; the rest stays.
    void ResetSampleSize();

    // Stores the four recent-items lists (Done, Esc, the close box).
    void SaveRecentLists();

    // Whether the fields are as last saved or loaded. An operator's edit on either page
    // clears it; creation, a save, a load and New Project set it.
    bool isSaved() const { return m_saved; }
    void markEdited() { m_saved = false; }

    static inline const QString kUnsavedQuestion = QStringLiteral("Project is not saved.  Continue anyway?");

signals:
    // A project was loaded (or failed to load: the record is then empty); the settings follow it.
    void recordLoaded(const trainer::JobRecord& record);

private:
    void showLoaded(const trainer::LoadJobOutcome& outcome);
    void showRecord(const trainer::JobRecord& record);
    bool askToContinue(const QString& caption);
    // A list file chosen in the open dialog into the box.
    void pickListFile(QComboBox* box, const QString& title, const QString& filter);
    void toast(const QString& text);

    QComboBox* m_name = nullptr;
    QComboBox* m_positive = nullptr;
    QComboBox* m_negative = nullptr;
    QComboBox* m_output = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    RecentCombo* m_nameList = nullptr;
    RecentCombo* m_positiveList = nullptr;
    RecentCombo* m_negativeList = nullptr;
    RecentCombo* m_outputList = nullptr;
    bool m_saved = true;
    trainer::JobRecord m_record; // the last project loaded
};
