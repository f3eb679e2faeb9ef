#include "filetools/tallybrook/CTallybrookDlg.h"

#include "filetools/WaitCursor.h"
#include "filetools/tallybrook/RenumberCopy.h"
#include "foundation/Toast.h"
#include "platform/CNumbers.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CTallybrookDlg::CTallybrookDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Tallybrook");
    setWindowIcon(platform::programIcon("BT", QColor(150, 90, 40)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(platform::dluSize(255, 104));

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

    label("Source Directory", 6, 6, 54, 8);
    m_sourceEdit = edit(1000, 6, 18, 216, 12);
    m_sourceEdit->setReadOnly(true);
    connect(button(1001, "...", 228, 18, 24, 14), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetSourceDirectory);

    label("Destination Directory (must be different than source)", 6, 36, 171, 8);
    m_destinationEdit = edit(1002, 6, 48, 216, 12);
    m_destinationEdit->setReadOnly(true);
    connect(button(1003, "...", 228, 48, 24, 14), &QPushButton::clicked, this,
            &CTallybrookDlg::OnGetDestinationDirectory);

    label("Prefix", 6, 66, 20, 8);
    m_prefix = edit(1006, 6, 78, 66, 12);
    label("First File Number", 84, 66, 54, 8);
    m_firstNumber = edit(1004, 84, 78, 54, 12);

    connect(button(1005, "Re-Number", 150, 78, 50, 14), &QPushButton::clicked, this, &CTallybrookDlg::OnReNumber);
    connect(button(2, "Ok", 204, 78, 50, 14), &QPushButton::clicked, this, &CTallybrookDlg::reject);
}

void CTallybrookDlg::OnGetSourceDirectory()
{
    const QString folder = platform::askExistingFolder(this, "Source Directory", m_source);
    if (folder.isEmpty())
        return;
    m_source = folder;
    m_sourceEdit->setText(folder);
}

void CTallybrookDlg::OnGetDestinationDirectory()
{
    const QString folder = platform::askExistingFolder(this, "Destination Directory", m_destination);
    if (folder.isEmpty())
        return;
    m_destination = folder;
    m_destinationEdit->setText(folder);
}

void CTallybrookDlg::OnReNumber()
{
    if (const auto refused = tallybrook::refusal(m_source, m_destination)) {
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
