#include "vectortools/scrandle/CScrandleDlg.h"

#include "foundation/Toast.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "vectortools/scrandle/SampleExtract.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPushButton* makeButton(QDialog* dialog, int id, const char* text, QRect where)
{
    auto* button = new QPushButton(text, dialog);
    platform::setControlId(button, id, dialog);
    button->setAutoDefault(false);
    button->setGeometry(where);
    return button;
}

QLineEdit* makeEdit(QDialog* dialog, int id, QRect where)
{
    auto* edit = new QLineEdit(dialog);
    platform::setControlId(edit, id, dialog);
    edit->setGeometry(where);
    return edit;
}

} // namespace

CScrandleDlg::CScrandleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Scrandle");
    setWindowIcon(platform::programIcon("SC", QColor(130, 80, 40)));
    setSizeGripEnabled(true);
    resize(platform::dluSize(219, 110));

    (new QLabel("Vector File", this))->setGeometry(platform::dluRect(6, 6, 34, 8));
    m_vectorFile = makeEdit(this, 1001, platform::dluRect(6, 18, 186, 14));
    connect(makeButton(this, 1002, "...", platform::dluRect(198, 18, 18, 14)), &QPushButton::clicked, this,
            &CScrandleDlg::OnBrowseVectorFile);
    (new QLabel("Output Directory", this))->setGeometry(platform::dluRect(6, 42, 55, 8));
    m_outputFolder = makeEdit(this, 1003, platform::dluRect(6, 54, 186, 14));
    connect(makeButton(this, 1004, "...", platform::dluRect(198, 54, 18, 14)), &QPushButton::clicked, this,
            &CScrandleDlg::OnBrowseForOutputDirectory);
    (new QLabel("Prefix", this))->setGeometry(platform::dluRect(6, 78, 20, 8));
    m_prefix = makeEdit(this, 1006, platform::dluRect(6, 90, 54, 14));
    (new QLabel("First File Number", this))->setGeometry(platform::dluRect(72, 78, 54, 8));
    m_firstNumber = makeEdit(this, 1005, platform::dluRect(72, 90, 54, 14));
    connect(makeButton(this, 1000, "Extract", platform::dluRect(162, 77, 50, 12)), &QPushButton::clicked, this,
            &CScrandleDlg::OnExtract);
    connect(makeButton(this, 1, "OK", platform::dluRect(162, 90, 50, 12)), &QPushButton::clicked, this,
            &CScrandleDlg::accept);
}

void CScrandleDlg::OnBrowseVectorFile()
{
    const QString path = platform::askOpenFileName(nullptr, "Select a File, yo!", {}, "Vector Files (*.vec)");
    if (!path.isEmpty())
        m_vectorFile->setText(path);
}

void CScrandleDlg::OnBrowseForOutputDirectory()
{
    qCDebug(platform::programLog) << "CScrandleDlg::OnBrowseForOutputDirectory";
    const QString folder = platform::askExistingFolder(this, QString());
    if (!folder.isEmpty())
        m_outputFolder->setText(folder);
}

void CScrandleDlg::OnExtract()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result = scrandle::extractSamples(
        {m_vectorFile->text(), m_outputFolder->text(), m_prefix->text(), m_firstNumber->text()});
    QGuiApplication::restoreOverrideCursor();
    if (!result.done)
        Toast::Show(result.message, 2.0, this);
}
