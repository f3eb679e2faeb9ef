/*
 * Builds the project form: four editable combo boxes backed by recent-items lists, two sample-size
 * edits and four browse buttons. m_saved tracks unsaved operator edits. askToContinue consults it
 * before an open or a name pick replaces the fields, and a save, a load or New Project sets it
 * again. Saving reads the fields through GetProjectFields into the caller's record. Loading goes
 * through showLoaded and showRecord, which fill the fields and emit recordLoaded so the settings
 * page can follow.
 */
#include "trainer/ui/ProjectPage.h"

#include "foundation/CAESNoWnd.h"
#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/Paths.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "platform/WinRect.h"
#include "trainer/core/JobFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using trainer::JobField;

namespace {

// How long a refusal or notice toast stays up.
constexpr double kRefusalSeconds = 4.0;

// Page pixels: left, top, right, bottom.
QRect pageRect(int left, int top, int right, int bottom) { return platform::WinRect{left, top, right, bottom}.toQRect(); }

QLineEdit* makeSizeEdit(QWidget* page, int id, QRect rect)
{
    QLineEdit* edit = platform::makeEdit(page, id, rect);
    // Three characters allow sizes up to 999; the text itself is not checked here.
    edit->setMaxLength(3);
    return edit;
}

// Only an empty field becomes "24"; any other text, even "abc", is stored as typed.
QString orDefaultSize(const QString& text) { return text.isEmpty() ? QStringLiteral("24") : text; }

} // namespace

CProject::CProject(QWidget* parent) : CTrainerPage(parent)
{
    m_name = platform::makeCombo(this, 1028, pageRect(10, 30, 360, 40));
    m_positive = platform::makeCombo(this, 1030, pageRect(10, 80, 360, 90));
    m_negative = platform::makeCombo(this, 1031, pageRect(10, 130, 360, 140));
    m_output = platform::makeCombo(this, 1037, pageRect(10, 180, 360, 190));
    m_width = makeSizeEdit(this, 1032, pageRect(10, 230, 60, 252));
    m_height = makeSizeEdit(this, 1033, pageRect(190, 230, 240, 252));

    // Each button is 42 by 24 pixels at x 368, its top level with the combo it fills.
    const struct {
        int id;
        int top;
        void (CProject::*handler)();
    } buttons[] = {
        {1034, 80, &CProject::OnGetPositiveList},
        {1035, 130, &CProject::OnGetNegativeList},
        {1029, 30, &CProject::OnOpenProject},
        {1038, 180, &CProject::OnGetCascadeDirectory},
    };
    for (const auto& b : buttons) {
        QPushButton* button = platform::makeButton(this, b.id, QStringLiteral("..."), pageRect(368, b.top, 410, b.top + 24));
        // Click focus keeps the buttons out of the Tab order while still allowing mouse use.
        button->setFocusPolicy(Qt::ClickFocus); // no tab stop
        connect(button, &QPushButton::clicked, this, b.handler);
    }

    // Wraps a combo in a recent-items list stored under the section name and holding up to limit
    // entries. After filling the list, it clears the selection and text so the page opens empty.
    // textEdited fires only for typing, not for setEditText, so filling the fields from a record
    // does not mark the project edited.
    const auto bind = [this](QComboBox* box, const char* section, int limit) {
        auto* list = new RecentCombo(box, QString::fromLatin1(section), PersistShapes::Trainer, {limit, false});
        list->fill();
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        connect(box->lineEdit(), &QLineEdit::textEdited, this, &CProject::markEdited);
        return list;
    };
    m_nameList = bind(m_name, "CProject_Name", 127);
    m_positiveList = bind(m_positive, "CProject_Positive", 128);
    m_negativeList = bind(m_negative, "CProject_Negative", 128);
    m_outputList = bind(m_output, "CProject_CascadeDirectory", 128);
    // The picked signal carries the text from before the pick, so a refused pick can be undone.
    connect(m_nameList, &RecentCombo::picked, this, &CProject::OnSelchangeProjectName);
    // Choosing a path from its list is an edit like typing it.
    for (QComboBox* box : {m_positive, m_negative, m_output})
        connect(box, &QComboBox::activated, this, &CProject::markEdited);
    // Only operator typing clears m_saved; setText from a load or reset leaves it as it is.
    connect(m_width, &QLineEdit::textEdited, this, &CProject::markEdited);
    connect(m_height, &QLineEdit::textEdited, this, &CProject::markEdited);

    setLabels({
        {{10, 10}, QStringLiteral("Project Name")},
        {{10, 60}, QStringLiteral("Positive Image File List (Created by Brix Quorrel)")},
        {{10, 110}, QStringLiteral("Negative Image File List (Created by Brix Quindle)")},
        {{10, 160}, QStringLiteral("Output Directory")},
        {{10, 210}, QStringLiteral("Vector Image Width (Default 24)")},
        {{190, 210}, QStringLiteral("Vector Image Height (Default 24)")},
    });
}

void CProject::toast(const QString& text) { Toast::Show(text, kRefusalSeconds, this); }

void CProject::GetProjectFields(trainer::JobRecord& record) const
{
    record[JobField::ProjectName] = m_name->currentText();
    record[JobField::PositiveList] = m_positive->currentText();
    record[JobField::NegativeList] = m_negative->currentText();
    record[JobField::OutputDirectory] = m_output->currentText();
    record[JobField::SampleWidth] = orDefaultSize(m_width->text());
    record[JobField::SampleHeight] = orDefaultSize(m_height->text());
}

bool CProject::SaveProject(trainer::JobRecord& record)
{
    GetProjectFields(record);
    // The caller must already have put the settings into the record; only the project fields are
    // added here.
    const trainer::SaveJobOutcome outcome = trainer::saveJob(platform::productDataFolder(), record);
    // A refused save toasts the reason and leaves m_saved unchanged, so the project still counts
    // as unsaved.
    if (!outcome.saved()) {
        toast(outcome.message());
        return false;
    }
    m_saved = true;
    Toast::Show(outcome.message(), 4, this);
    // Key settings that cannot be read leave the project under the default key: say so.
    if (const auto notice = keySettingsNotice())
        toast(*notice);
    return true;
}

void CProject::LoadProject()
{
    showLoaded(trainer::loadJob(platform::productDataFolder(), m_name->currentText()));
}

void CProject::showLoaded(const trainer::LoadJobOutcome& outcome)
{
    // An unsafe name leaves every field and m_saved as they were.
    if (outcome.kind == trainer::LoadJobOutcome::Kind::UnsafeName) {
        toast(outcome.message());
        return;
    }
    // A failed load clears both pages, as an empty record would.
    m_record = outcome.record;
    showRecord(m_record);
    // Set even after a failed load, so the emptied page does not prompt before the next open.
    m_saved = true;
    if (!outcome.loaded())
        toast(outcome.message());
}

void CProject::showRecord(const trainer::JobRecord& record)
{
    m_name->setEditText(record[JobField::ProjectName]);
    m_positive->setEditText(record[JobField::PositiveList]);
    m_negative->setEditText(record[JobField::NegativeList]);
    m_output->setEditText(record[JobField::OutputDirectory]);
    m_width->setText(record[JobField::SampleWidth]);
    m_height->setText(record[JobField::SampleHeight]);
    m_nameList->remember(record[JobField::ProjectName], RecentCombo::Search::Prefix);
    m_positiveList->remember(record[JobField::PositiveList], RecentCombo::Search::Prefix);
    m_negativeList->remember(record[JobField::NegativeList], RecentCombo::Search::Prefix);
    m_outputList->remember(record[JobField::OutputDirectory], RecentCombo::Search::Prefix);
    // Emitted after all fields are filled, so listeners see a page that already matches the
    // record.
    emit recordLoaded(record);
}

bool CProject::askToContinue(const QString& caption)
{
    // With nothing unsaved, no dialog is shown.
    if (m_saved)
        return true;
    // Only Yes continues; No or closing the dialog keeps the current fields.
    return platform::askMessageBox(this, QMessageBox::Question, caption, kUnsavedQuestion,
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CProject::OnOpenProject()
{
    if (!askToContinue(QStringLiteral("Quorrel")))
        return;
    const QString folder = platform::productDataFolder();
    // With no data folder the dialog starts in its default place; otherwise it starts inside the
    // folder.
    const QString chosen = platform::askOpenFileName(nullptr, QStringLiteral("Select a project"),
                                                     folder.isEmpty() ? QString() : folder + QLatin1Char('/'),
                                                     QStringLiteral("Projects (*.cvproj)"));
    // A cancelled dialog returns an empty path and changes nothing.
    if (chosen.isEmpty())
        return;
    QString name = platform::fileNameOf(chosen);
    // Only the last extension is dropped: "face.v2.cvproj" gives "face.v2", and a name with no dot
    // is kept whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    m_name->setEditText(name);
    m_nameList->remember(name, RecentCombo::Search::Prefix);
    // The file the operator chose, wherever it lies.
    showLoaded(trainer::loadJobFile(chosen, name));
}

void CProject::OnSelchangeProjectName(const QString& textBeforePick)
{
    // Read before the question, since the dialog's answer decides whether this pick stands.
    const QString chosen = m_name->currentText();
    if (!askToContinue(QStringLiteral("Kesh Train"))) {
        // Index -1 deselects the picked entry so that the restored text is not tied to it.
        m_name->setCurrentIndex(-1);
        m_name->setEditText(textBeforePick);
        return;
    }
    // An empty pick ends here after consent, loading nothing.
    if (chosen.isEmpty())
        return;
    m_nameList->remember(chosen, RecentCombo::Search::Prefix);
    LoadProject();
}

void CProject::pickListFile(QComboBox* box, const QString& title, const QString& filter)
{
    const QString chosen = platform::askOpenFileName(nullptr, title, QString(), filter);
    if (chosen.isEmpty())
        return;
    box->setEditText(chosen);
    // setEditText is not an operator edit in Qt's signals, so the change is marked by hand.
    markEdited();
}

void CProject::OnGetPositiveList()
{
    pickListFile(m_positive, QStringLiteral("Select a positive file list"), QStringLiteral("Positives (*.txt)"));
}

void CProject::OnGetNegativeList()
{
    pickListFile(m_negative, QStringLiteral("Select a negative file list"), QStringLiteral("Negatives (*.txt)"));
}

void CProject::OnGetCascadeDirectory()
{
    qCDebug(platform::programLog(), "CProject::OnGetCascadeDirectory");
    const QString chosen = platform::askExistingFolder(this, QStringLiteral("Output Directory"));
    if (chosen.isEmpty())
        return;
    m_output->setEditText(chosen);
    markEdited();
}

void CProject::NewProject()
{
    for (QComboBox* box : {m_name, m_positive, m_negative, m_output}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    ResetSampleSize();
    // The cleared page counts as saved, so opening a project right after New Project does not
    // prompt.
    m_saved = true;
}

void CProject::ResetSampleSize()
{
    m_width->setText(QStringLiteral("24"));
    // Leaves m_saved as it was, since setText does not emit textEdited.
    m_height->setText(QStringLiteral("24"));
}

void CProject::SaveRecentLists()
{
    // Each list writes its own entries under the section it was given in the constructor.
    m_nameList->save();
    m_positiveList->save();
    m_negativeList->save();
    m_outputList->save();
}
