#pragma once
// Scrandle's window: a vector file, an output folder, a prefix and a first number; Extract
// writes the pictures.
#include "platform/NumberedNameEdits.h"

#include <QDialog>

class QLineEdit;

class CScrandleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CScrandleDlg(QWidget* parent = nullptr);

    void OnBrowseVectorFile();
    void OnBrowseForOutputDirectory();
    void OnExtract();

private:
    QLineEdit* m_vectorFile = nullptr;   // 1001
    QLineEdit* m_outputFolder = nullptr; // 1003
    platform::NumberedNameEdits m_names; // 1006 and 1005
};
