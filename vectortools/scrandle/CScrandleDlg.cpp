/*
 * Builds Scrandle's dialog. It has a vector file field and an output folder field, each with a
 * "..." picker, a pair of numbered name edits, and Extract and OK buttons. Extract passes the
 * three current values to scrandle::extractSamples under a wait cursor. A failure shows its
 * message in a 2-second toast, and a success shows nothing. OK closes the dialog without
 * extracting.
 */
#include "vectortools/scrandle/CScrandleDlg.h"

#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "vectortools/scrandle/SampleExtract.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

CScrandleDlg::CScrandleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Scrandle");
    setWindowIcon(platform::programIcon("SC", QColor(130, 80, 40)));
    setSizeGripEnabled(true);
    resize(platform::dluSize(219, 110));

    using platform::dluRect;
    using platform::makeButton;
    using platform::makeEdit;
    using platform::makeLabel;
    makeLabel(this, "Vector File", dluRect(6, 6, 34, 8));
    m_vectorFile = makeEdit(this, 1001, dluRect(6, 18, 186, 14));
    connect(makeButton(this, 1002, "...", dluRect(198, 18, 18, 14)), &QPushButton::clicked, this,
            &CScrandleDlg::OnBrowseVectorFile);
    makeLabel(this, "Output Directory", dluRect(6, 42, 55, 8));
    m_outputFolder = makeEdit(this, 1003, dluRect(6, 54, 186, 14));
    connect(makeButton(this, 1004, "...", dluRect(198, 54, 18, 14)), &QPushButton::clicked, this,
            &CScrandleDlg::OnBrowseForOutputDirectory);
    // These edits are placed by pixel rectangles, unlike the other controls, which use dialog
    // units.
    m_names = platform::makeNumberedNameEdits(this, 1006, QRect(6, 90, 54, 14), 1005, QRect(72, 90, 54, 14));
    connect(makeButton(this, 1000, "Extract", dluRect(162, 77, 50, 12)), &QPushButton::clicked, this,
            &CScrandleDlg::OnExtract);
    connect(makeButton(this, 1, "OK", dluRect(162, 90, 50, 12), platform::ButtonRole::Default), &QPushButton::clicked,
            this, &CScrandleDlg::accept);
}

void CScrandleDlg::OnBrowseVectorFile()
{
    const QString path = platform::askOpenFileName(nullptr, "Select a File, yo!", {}, "Vector Files (*.vec)");
    // A cancelled picker leaves the field as it was.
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
    scrandle::ExtractResult result;
    {
        // The wait cursor is scoped to this block, so it is restored before any toast appears.
        platform::WaitCursor wait;
        // The fields are read when the button is pressed, so text typed into them counts as well.
        result = scrandle::extractSamples(
            {m_vectorFile->text(), m_outputFolder->text(), m_names.read()});
    }
    if (!result.done)
        Toast::Show(result.message, 2.0, this);
}
