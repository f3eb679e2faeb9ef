#pragma once
// Vorandel Setup's one window: the banner, the agreement, "I Agree" and "Cancel". "I Agree"
// installs the suite into the install folder and puts the launcher's shortcut on the desktop;
// everything else closes the window without installing.
#include "platform/ExitCodeProgram.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class CVorandelSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVorandelSetupDlg(QWidget* parent = nullptr);

    // 0 after an installation without failures or a close without installing; 1 when
    // anything could not be installed.
    int exitCode() const { return m_exitCode; }

    // The installation: toasts, the copies in list order with the shortcut after the
    // launcher, then "Vorandel Setup Complete" or the list of what failed; closes the dialog.
    void OnIAgree();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_agreement = nullptr;
    QPushButton* m_agree = nullptr;
    int m_exitCode = 0;
};

// The program after its start-up steps: not elevated, the refusal box and exit code 1;
// otherwise the dialog.
platform::ExitCodeDialog startVorandelSetup();
