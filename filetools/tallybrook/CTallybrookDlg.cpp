/*
 * Builds the Tallybrook dialog: two read-only folder fields filled through folder pickers, a
 * prefix and first-number pair, and Re-Number and Ok buttons. Re-Number reads the name fields and
 * asks tallybrook::refusal whether the job may start, showing its text as a toast if not.
 * Otherwise it hands a copy step to m_job, which runs renumberCopy and then shows either the
 * step's failure toast or the completion toast. m_source and m_destination hold the picked folders
 * and are shared by the pickers and the copy.
 */
#include "filetools/tallybrook/CTallybrookDlg.h"

#include "filetools/FolderPick.h"
#include "filetools/tallybrook/RenumberCopy.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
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

    using platform::dluRect;
    using platform::makeButton;
    using platform::makeEdit;
    using platform::makeLabel;

    makeLabel(this, "Source Directory", dluRect(6, 6, 54, 8));
    m_sourceEdit = makeEdit(this, 1000, dluRect(6, 18, 216, 12));
    m_sourceEdit->setReadOnly(true);
    connect(makeButton(this, 1001, "...", dluRect(228, 18, 24, 14)), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetSourceDirectory);

    makeLabel(this, "Destination Directory (must be different than source)", dluRect(6, 36, 171, 8));
    m_destinationEdit = makeEdit(this, 1002, dluRect(6, 48, 216, 12));
    m_destinationEdit->setReadOnly(true);
    connect(makeButton(this, 1003, "...", dluRect(228, 48, 24, 14)), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetDestinationDirectory);

    // The prefix and first-number edits, read again on each press through m_names.read().
    m_names = platform::makeNumberedNameEdits(this, 1006, QRect(6, 78, 66, 12), 1004, QRect(84, 78, 54, 12));

    connect(makeButton(this, 1005, "Re-Number", dluRect(150, 78, 50, 14)), &QPushButton::clicked, this,
            &CTallybrookDlg::OnReNumber);
    // Ok closes the dialog through reject.
    connect(makeButton(this, 2, "Ok", dluRect(204, 78, 50, 14)), &QPushButton::clicked, this, &CTallybrookDlg::reject);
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
    // A press that arrives while the job is running is dropped.
    if (m_job.busy())
        return;
    const platform::NumberedNames names = m_names.read();
    if (const auto refused = tallybrook::refusal(m_source, m_destination, names)) {
        Toast::Show(*refused, 4, this);
        return;
    }
    // The copy joins its threads with events flowing: a press may come in the middle of it,
    // or under its toast, and the job turns it away.
    const auto copy = [&]() -> std::optional<filetools::JobToast> {
        const tallybrook::RenumberResult result = tallybrook::renumberCopy(m_source, m_destination, names);
        // An unreadable source gets its own toast instead of a failure count.
        if (result.sourceUnreadable)
            return filetools::JobToast{"No can do! Cannot read " + m_source + ".", 4};
        if (result.failed > 0)
            return filetools::JobToast{QString("File Re-Numbering failed for %1 %2!")
                                           .arg(result.failed)
                                           .arg(result.failed == 1 ? "file" : "files"),
                                       4};
        return std::nullopt;
    };
    // When copy returns no toast, the completion toast is shown instead.
    m_job.run(*this, copy, {"File Re-Numbering is complete! Exiting", 4});
}

int CTallybrookApp::run(int argc, char** argv)
{
    // The factory builds the dialog that runDialogProgram runs.
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CTallybrookDlg>(); });
}
