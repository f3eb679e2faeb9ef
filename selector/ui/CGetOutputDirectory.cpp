/*
 * Builds a fixed-size modal dialog, laid out in dialog units, with a read-only edit, a "..."
 * browse button, OK and Cancel. Browsing stores the chosen folder, shows it in the edit and
 * enables OK; OK and Cancel end the dialog through accept and reject.
 */
#include "selector/ui/CGetOutputDirectory.h"

#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/UiHooks.h"

#include <QLineEdit>
#include <QPushButton>

CGetOutputDirectory::CGetOutputDirectory(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Quorrel");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::dluSize(213, 56));
    setModal(true);

    using platform::dluRect;
    platform::makeLabel(this, "Directory for Output", dluRect(7, 7, 100, 8));
    m_folderEdit = platform::makeEdit(this, 1010, dluRect(7, 17, 172, 14));
    m_folderEdit->setReadOnly(true);

    connect(platform::makeButton(this, 1011, "...", dluRect(183, 17, 23, 14)), &QPushButton::clicked, this,
            &CGetOutputDirectory::OnFindOutputDirectory);
    m_ok = platform::makeButton(this, 1, "OK", dluRect(102, 37, 50, 14));
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(platform::makeButton(this, 2, "Cancel", dluRect(156, 37, 50, 14)), &QPushButton::clicked, this,
            &QDialog::reject);
}

void CGetOutputDirectory::OnFindOutputDirectory()
{
    // The prompt opens at the folder chosen last, if there is one.
    const QString chosen = platform::askExistingFolder(this, "Directory for Output", m_folder);
    // An empty answer leaves the earlier choice, its text and the state of OK as they were.
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    m_folderEdit->setText(chosen);
    m_ok->setEnabled(true);
}
