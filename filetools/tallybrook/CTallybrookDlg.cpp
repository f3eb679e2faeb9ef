#include "filetools/tallybrook/CTallybrookDlg.h"

#include "filetools/DialogControls.h"
#include "filetools/WaitCursor.h"
#include "filetools/tallybrook/RenumberCopy.h"
#include "foundation/Toast.h"
#include "platform/CNumbers.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"

#include <QLineEdit>
#include <QPushButton>

CTallybrookDlg::CTallybrookDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Tallybrook");
    setWindowIcon(platform::programIcon("BT", QColor(150, 90, 40)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(platform::dluSize(255, 104));

    using filetools::addButton;
    using filetools::addEdit;
    using filetools::addLabel;

    addLabel(this, "Source Directory", 6, 6, 54, 8);
    m_sourceEdit = addEdit(this, 1000, 6, 18, 216, 12);
    m_sourceEdit->setReadOnly(true);
    connect(addButton(this, 1001, "...", 228, 18, 24, 14), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetSourceDirectory);

    addLabel(this, "Destination Directory (must be different than source)", 6, 36, 171, 8);
    m_destinationEdit = addEdit(this, 1002, 6, 48, 216, 12);
    m_destinationEdit->setReadOnly(true);
    connect(addButton(this, 1003, "...", 228, 48, 24, 14), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetDestinationDirectory);

    addLabel(this, "Prefix", 6, 66, 20, 8);
    m_prefix = addEdit(this, 1006, 6, 78, 66, 12);
    addLabel(this, "First File Number", 84, 66, 54, 8);
    m_firstNumber = addEdit(this, 1004, 84, 78, 54, 12);

    connect(addButton(this, 1005, "Re-Number", 150, 78, 50, 14), &QPushButton::clicked, this,
            &CTallybrookDlg::OnReNumber);
    connect(addButton(this, 2, "Ok", 204, 78, 50, 14), &QPushButton::clicked, this, &CTallybrookDlg::reject);
}

void CTallybrookDlg::OnGetSourceDirectory()
{
    filetools::pickFolder(this, "Source Directory", m_source, m_sourceEdit);
}

void CTallybrookDlg::OnGetDestinationDirectory()
{
    filetools::pickFolder(this, "Destination Directory", m_destination, m_destinationEdit);
}

void CTallybrookDlg::OnReNumber()
{
    if (const auto refused = tallybrook::refusal(m_source, m_destination, m_prefix->text())) {
        Toast::Show(*refused, 4, this);
        return;
    }
    tallybrook::RenumberResult result;
    {
        // No events are processed inside the job, so a second press cannot start another.
        filetools::WaitCursor wait;
        result = tallybrook::renumberCopy(m_source, m_destination, m_prefix->text(),
                                          platform::toInt64LikeC(m_firstNumber->text()));
    }
    if (result.failed > 0) {
        Toast::Show(QString("File Re-Numbering failed for %1 files!").arg(result.failed), 4, this);
        return;
    }
    Toast::Show("File Re-Numbering is complete! Exiting", 4, this);
    accept();
}

int CTallybrookApp::run(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CTallybrookDlg>(); });
}
