#include "filetools/quindle/CQuindleDlg.h"

#include "filetools/WaitCursor.h"
#include "foundation/Toast.h"
#include "platform/CNumbers.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CQuindleDlg::CQuindleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Quindle");
    setWindowIcon(platform::programIcon("BQ", QColor(60, 130, 70)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::dluSize(319, 188));

    const auto label = [this](const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(platform::dluRect(x, y, w, h));
    };
    const auto edit = [this](int id, int x, int y, int w, int h) {
        auto* e = new QLineEdit(this);
        platform::setControlId(e, id, this);
        e->setGeometry(platform::dluRect(x, y, w, h));
        return e;
    };
    const auto button = [this](int id, const char* text, int x, int y, int w, int h) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        platform::setControlId(b, id, this);
        b->setGeometry(platform::dluRect(x, y, w, h));
        b->setAutoDefault(false);
        return b;
    };

    // The group box comes first so that the controls inside it lie above it.
    auto* group = new QGroupBox("Rename Files", this);
    group->setGeometry(platform::dluRect(6, 48, 312, 102));

    label("Source Directory", 12, 12, 54, 8);
    m_sourceEdit = edit(1004, 12, 24, 270, 14);
    m_sourceEdit->setReadOnly(true);
    connect(button(1001, "...", 288, 24, 20, 14), &QPushButton::clicked, this, &CQuindleDlg::OnSelectDirectory);

    m_copyAndRename = new QCheckBox("Copy and Rename", this);
    platform::setControlId(m_copyAndRename, 1007, this);
    m_copyAndRename->setGeometry(platform::dluRect(12, 60, 75, 10));

    label("Destination Directory (Must be different than source)", 12, 78, 171, 8);
    m_destinationEdit = edit(1005, 12, 90, 270, 14);
    m_destinationEdit->setReadOnly(true);
    connect(button(1006, "...", 288, 90, 20, 14), &QPushButton::clicked, this,
            &CQuindleDlg::OnGetDestinationDIrectory);

    label("Prefix", 12, 114, 20, 8);
    m_prefix = edit(1008, 12, 126, 114, 14);
    label("First File Number", 132, 114, 54, 8);
    m_firstNumber = edit(1009, 132, 126, 108, 14);

    label("Output File Name (Full Path)", 6, 156, 96, 8);
    m_listPath = edit(1003, 6, 168, 198, 14);
    connect(button(1002, "Create", 210, 168, 50, 14), &QPushButton::clicked, this, &CQuindleDlg::OnCreateList);

    QPushButton* ok = button(1, "OK", 264, 168, 50, 14);
    ok->setDefault(true); // the one default button: Enter ends the program
    connect(ok, &QPushButton::clicked, this, &CQuindleDlg::accept);
}

void CQuindleDlg::OnSelectDirectory()
{
    const QString folder = platform::askExistingFolder(this, "Source Directory", m_source);
    if (folder.isEmpty())
        return;
    m_source = folder;
    m_sourceEdit->setText(folder);
}

void CQuindleDlg::OnGetDestinationDIrectory()
{
    const QString folder = platform::askExistingFolder(this, "Destination Directory", m_destination);
    if (folder.isEmpty())
        return;
    m_destination = folder;
    m_destinationEdit->setText(folder);
}

quindle::ListJob CQuindleDlg::gatherJob() const
{
    quindle::ListJob job;
    job.source = m_source;
    job.destination = m_destination;
    job.copyAndRename = m_copyAndRename->isChecked();
    job.prefix = m_prefix->text();
    job.firstNumber = platform::toInt64LikeC(m_firstNumber->text());
    job.listPath = m_listPath->text();
    return job;
}

void CQuindleDlg::OnCreateList()
{
    const quindle::ListJob job = gatherJob();
    if (const auto refused = quindle::refusal(job)) {
        Toast::Show(*refused, 4, this);
        return;
    }
    quindle::ListResult result;
    {
        filetools::WaitCursor wait;
        result = quindle::createNegativeList(job);
    }
    if (!result.listWritten) {
        Toast::Show("No can do! Cannot write " + job.listPath, 4, this);
        return;
    }
    if (result.failures > 0) {
        Toast::Show(QString("File List Created, but %1 entries failed!").arg(result.failures), 7, this);
        return;
    }
    Toast::Show("File List Created!", 7, this);
    accept();
}

int CQuindleApp::run(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CQuindleDlg>(); });
}
