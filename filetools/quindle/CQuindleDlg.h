#pragma once
// Quindle's one window: the source folder, the optional Copy and Rename settings and the
// list path; "Create" writes the list and ends the program.
#include "filetools/ClosingJob.h"
#include "filetools/quindle/NegativeList.h"
#include "platform/NumberedNameEdits.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CQuindleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQuindleDlg(QWidget* parent = nullptr);

    void OnSelectDirectory();
    void OnGetDestinationDIrectory();
    void OnCreateList();

    // The source folder as the picker chose it (typed text is never read).
    QString sourceFolder() const { return m_source; }

private:
    quindle::ListJob gatherJob() const;

    QString m_source;
    QString m_destination;
    QLineEdit* m_sourceEdit = nullptr;
    QLineEdit* m_destinationEdit = nullptr;
    QCheckBox* m_copyAndRename = nullptr;
    platform::NumberedNameEdits m_names;
    QLineEdit* m_listPath = nullptr;
    filetools::ClosingJob m_job;
};

// The program object: runs the dialog and stores nothing.
class CQuindleApp {
public:
    int run(int argc, char** argv);
};
