#pragma once
// Asks for the folder that the positive list is written into. OK is possible only once a
// folder has been chosen with "...": the edit only shows it.
#include <QDialog>

class QLineEdit;
class QPushButton;

class CGetOutputDirectory : public QDialog {
    Q_OBJECT
public:
    explicit CGetOutputDirectory(QWidget* parent = nullptr);

    void OnFindOutputDirectory();
    // The folder last chosen with "..." (empty until then).
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_ok = nullptr;
};
