#pragma once
// Tallybrook's one window: source and destination folders, prefix and first number;
// "Re-Number" copies the folder and ends the program.
#include "filetools/ClosingJob.h"
#include "platform/NumberedNameEdits.h"

#include <QDialog>

class QLineEdit;

class CTallybrookDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTallybrookDlg(QWidget* parent = nullptr);

    void OnGetSourceDirectory();
    void OnGetDestinationDirectory();
    void OnReNumber();

private:
    // The folders as the pickers chose them (typed text is never read).
    QString m_source;
    QString m_destination;
    QLineEdit* m_sourceEdit = nullptr;
    QLineEdit* m_destinationEdit = nullptr;
    platform::NumberedNameEdits m_names;
    filetools::ClosingJob m_job;
};

// The program object: runs the dialog and stores nothing.
class CTallybrookApp {
public:
    int run(int argc, char** argv);
};
