#include "selector/ui/CGetOutputDirectory.h"

#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/UiHooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CGetOutputDirectory::CGetOutputDirectory(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Quorrel");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::dluSize(213, 56));
    setModal(true);

    auto* label = new QLabel("Directory for Output", this);
    label->setGeometry(platform::dluRect(7, 7, 100, 8));

    m_folderEdit = new QLineEdit(this);
    platform::setControlId(m_folderEdit, 1010, this);
    m_folderEdit->setGeometry(platform::dluRect(7, 17, 172, 14));
    m_folderEdit->setReadOnly(true);

    const auto button = [this](int id, const char* text, int x, int y, int w) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        platform::setControlId(b, id, this);
        b->setGeometry(platform::dluRect(x, y, w, 14));
        b->setAutoDefault(false);
        return b;
    };
    connect(button(1011, "...", 183, 17, 23), &QPushButton::clicked, this,
            &CGetOutputDirectory::OnFindOutputDirectory);
    m_ok = button(1, "OK", 102, 37, 50);
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button(2, "Cancel", 156, 37, 50), &QPushButton::clicked, this, &QDialog::reject);
}

void CGetOutputDirectory::OnFindOutputDirectory()
{
    const QString chosen = platform::askExistingFolder(this, "Directory for Output", m_folder);
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    m_folderEdit->setText(chosen);
    m_ok->setEnabled(true);
}
