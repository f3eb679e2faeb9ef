/*
 * Builds Quindle's fixed-size dialog from controls placed in dialog units and, on Create, gathers
 * its fields into a quindle::ListJob, checks it with quindle::refusal and runs
 * quindle::createNegativeList under a ClosingJob. The job's ListResult becomes either a failure
 * toast, which leaves the window open, or the done toast, after which the dialog is accepted. The
 * folders come only from the pickers and are kept in m_source and m_destination; their edits are
 * read-only. CQuindleApp hands a new dialog to the program runner.
 */
#include "filetools/quindle/CQuindleDlg.h"

#include "filetools/FolderPick.h"
#include "foundation/Toast.h"
#include "platform/NumberedNameEdits.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace {

using filetools::JobToast;

// The toast of a job that did not end with the whole list written, or nothing.
std::optional<JobToast> failureOf(const quindle::ListJob& job, const quindle::ListResult& result)
{
    // Picks the singular only for one: count(1, "entry", "entries") gives "1 entry", count(3, ...)
    // gives "3 entries".
    const auto count = [](int n, const char* one, const char* many) {
        return QString("%1 %2").arg(n).arg(n == 1 ? one : many);
    };
    // Checked first: when the source cannot be read, nothing was moved and no list was written.
    if (result.sourceUnreadable)
        return JobToast{"No can do! Cannot read " + job.source + ".", 4};
    // Every move failed and the list was discarded, so failures here equals the number of entries.
    if (result.noMoveSucceeded)
        return JobToast{QString("No can do! Moving failed for %1; the list is unchanged.")
                           .arg(count(result.failures, "entry", "entries")),
                       7};
    // Files were moved but the list did not reach the disk: the toast names how many, and stays
    // longer, 7 seconds against 4.
    if (!result.listWritten && result.moved > 0)
        return JobToast{QString("No can do! Cannot write %1 after moving %2").arg(job.listPath, count(result.moved, "file", "files")),
                       7};
    if (!result.listWritten)
        return JobToast{"No can do! Cannot write " + job.listPath, 4};
    // The list was written, but some entries were left out, either because their move failed or
    // because their name holds a line break.
    if (result.failures > 0)
        return JobToast{QString("File List Created, but %1 failed!").arg(count(result.failures, "entry", "entries")), 7};
    return std::nullopt;
}

} // namespace

CQuindleDlg::CQuindleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Quindle");
    setWindowIcon(platform::programIcon("BQ", QColor(60, 130, 70)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::dluSize(319, 188));

    using platform::dluRect;
    using platform::makeButton;
    using platform::makeEdit;
    using platform::makeLabel;

    // The group box comes first so that the controls inside it lie above it.
    auto* group = new QGroupBox("Rename Files", this);
    // The box spans y 48 to 150, around the checkbox, the destination row and the name edits.
    group->setGeometry(dluRect(6, 48, 312, 102));

    makeLabel(this, "Source Directory", dluRect(12, 12, 54, 8));
    m_sourceEdit = makeEdit(this, 1004, dluRect(12, 24, 270, 14));
    // Read-only, so the folder always matches what the picker stored in m_source.
    m_sourceEdit->setReadOnly(true);
    connect(makeButton(this, 1001, "...", dluRect(288, 24, 20, 14)), &QPushButton::clicked, this,
            &CQuindleDlg::OnSelectDirectory);

    m_copyAndRename = platform::makeCheckBox(this, 1007, "Copy and Rename", dluRect(12, 60, 75, 10));

    makeLabel(this, "Destination Directory (Must be different than source)", dluRect(12, 78, 171, 8));
    m_destinationEdit = makeEdit(this, 1005, dluRect(12, 90, 270, 14));
    m_destinationEdit->setReadOnly(true);
    connect(makeButton(this, 1006, "...", dluRect(288, 90, 20, 14)), &QPushButton::clicked, this,
            &CQuindleDlg::OnGetDestinationDIrectory);

    m_names = platform::makeNumberedNameEdits(this, 1008, QRect(12, 126, 114, 14), 1009, QRect(132, 126, 108, 14));

    makeLabel(this, "Output File Name (Full Path)", dluRect(6, 156, 96, 8));
    m_listPath = makeEdit(this, 1003, dluRect(6, 168, 198, 14));
    connect(makeButton(this, 1002, "Create", dluRect(210, 168, 50, 14)), &QPushButton::clicked, this,
            &CQuindleDlg::OnCreateList);

    // The one default button: Enter ends the program.
    QPushButton* ok = makeButton(this, 1, "OK", dluRect(264, 168, 50, 14), platform::ButtonRole::Default);
    connect(ok, &QPushButton::clicked, this, &CQuindleDlg::accept);
}

void CQuindleDlg::OnSelectDirectory()
{
    filetools::pickFolder(this, "Source Directory", m_source, m_sourceEdit);
}

void CQuindleDlg::OnGetDestinationDIrectory()
{
    filetools::pickFolder(this, "Destination Directory", m_destination, m_destinationEdit);
}

quindle::ListJob CQuindleDlg::gatherJob() const
{
    quindle::ListJob job;
    job.source = m_source;
    job.destination = m_destination;
    job.copyAndRename = m_copyAndRename->isChecked();
    job.names = m_names.read();
    // Unlike the folders, the list path is taken as typed; refusal() rejects an empty or relative
    // one.
    job.listPath = m_listPath->text();
    return job;
}

void CQuindleDlg::OnCreateList()
{
    // Checked again here so that a press during the job neither gathers the fields nor shows a
    // refusal toast.
    if (m_job.busy())
        return;
    const quindle::ListJob job = gatherJob();
    // A refused job shows its reason for 4 seconds and leaves the window as it was.
    if (const auto refused = quindle::refusal(job)) {
        Toast::Show(*refused, 4, this);
        return;
    }
    // A second Create under the closing toast would list the source again after Copy and
    // Rename emptied it and write an empty list over this one: the job turns it away.
    m_job.run(*this, [&] { return failureOf(job, quindle::createNegativeList(job)); }, {"File List Created!", 7});
}

int CQuindleApp::run(int argc, char** argv)
{
    // The dialog is made without a parent; the runner owns it through the unique_ptr.
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CQuindleDlg>(); });
}
