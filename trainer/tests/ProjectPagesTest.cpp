/*
 * Drives the trainer dialog's project and settings pages the way an operator would, and checks
 * what reaches the disk and the widgets. The fixture creates and shows a CBrixtrainDlg. It finds
 * controls by object names that are numeric ids, scoped to their page, and uses QTest clicks and
 * key presses. A RecordingUiHook records toasts and message boxes and supplies queued answers for
 * file, folder and message dialogs. Saved projects are name.cvproj files of 1376 bytes under
 * productDataFolder. They are decrypted with kRecordKey through the OpenSSL test tool and compared
 * against an outside reference encoding. The tests cover refusals, write and disk failures, load
 * failures, recent lists that survive closing the dialog, and the unsaved-project prompt.
 */
#include "foundation/CAESNoWnd.h"
#include "platform/testing/TestFiles.h"
#include "foundation/RecentCombo.h"
#include "foundation/tests/OpenSslTool.h"
#include "platform/Paths.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/PipeInPlace.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "trainer/tests/TrainerTestSupport.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using trainer::JobField;
using trainer::JobRecord;
using trainer_testing::writeFile;

namespace {

// This is the key testing_openssl::run uses to decrypt saved projects. The same key must be used
// when the key settings file cannot be read, as tested at the end.
const QByteArray kRecordKey = "wecnarpotubyzmvh";

class ProjectPages : public ::testing::Test {
protected:
    // Every test starts with a shown dialog. Tests call open() again after closing with Done to
    // see what the new dialog reads back.
    void SetUp() override { open(); }

    void open()
    {
        // Assigning the new dialog destroys any earlier one held here.
        dlg = std::make_unique<CBrixtrainDlg>();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    }

    // The same ids appear on both pages (settings has its own "1028" combo), so every lookup goes
    // through the page that owns the control.
    QWidget* project() const { return dlg->findChild<QWidget*>("1025"); }
    QWidget* settings() const { return dlg->findChild<QWidget*>("1027"); }
    QComboBox* combo(QWidget* page, const char* id) const { return page->findChild<QComboBox*>(id); }
    QLineEdit* edit(QWidget* page, const char* id) const { return page->findChild<QLineEdit*>(id); }
    void press(QWidget* parent, const char* id) { QTest::mouseClick(parent->findChild<QPushButton*>(id), Qt::LeftButton); }

    // The operator types a text into a field (replacing what was there).
    void type(QLineEdit* field, const QString& text)
    {
        // Selecting all first makes the typed text replace the old text. Empty text needs a Delete
        // key, because typing an empty string sends no keys.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    // An editable combo takes its keys in its inner line edit, so typing goes there.
    void type(QComboBox* box, const QString& text) { type(box->lineEdit(), text); }

    // The operator opens the name list and clicks a row.
    void pickName(int row)
    {
        QComboBox* box = combo(project(), "1028");
        // The popup view must be exposed before the click, or the click would not reach the row.
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(box->model()->index(row, 0)).center());
    }

    // The sample width ("1032") is left empty and the height is 32. The saved record then shows
    // how an empty edit is stored.
    void fillProject(const QString& name)
    {
        type(combo(project(), "1028"), name);
        type(combo(project(), "1030"), "/data/pos.txt");
        type(combo(project(), "1031"), "/data/neg.txt");
        type(combo(project(), "1037"), "/data/out");
        type(edit(project(), "1032"), "");
        type(edit(project(), "1033"), "32");
    }

    // What the pages hold, as the run's snapshot takes it.
    JobRecord pagesRecord() const
    {
        // These are the same getters a run uses to take its snapshot. Fields the pages do not set
        // keep JobRecord's defaults.
        JobRecord r;
        dlg->projectPage()->GetProjectFields(r);
        dlg->settingsPage()->GetSettingsFields(r);
        return r;
    }

    // The project file path is the data folder, the name and the .cvproj extension.
    QString projectFile(const QString& name) const { return platform::productDataFolder() + "/" + name + ".cvproj"; }

    // hook is declared before dlg, so it is built first and destroyed only after the dialog.
    platform::RecordingUiHook hook;
    std::unique_ptr<CBrixtrainDlg> dlg;
};

} // namespace

TEST_F(ProjectPages, ControlsByIdInTheirPages)
{
    for (const char* id : {"1028", "1030", "1031", "1037"})
        EXPECT_TRUE(combo(project(), id)->isEditable()) << id;
    for (const char* id : {"1032", "1033"})
        EXPECT_EQ(edit(project(), id)->maxLength(), 3) << id;
    // The name combo accepts 127 typed characters and the path combos accept 128.
    EXPECT_EQ(RecentCombo::typingLimit(combo(project(), "1028")), 127);
    for (const char* id : {"1030", "1031", "1037"})
        EXPECT_EQ(RecentCombo::typingLimit(combo(project(), id)), 128) << id;
    for (const char* id : {"1029", "1034", "1035", "1038"}) {
        auto* button = project()->findChild<QPushButton*>(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), "...");
        // All four "..." buttons share one left edge at x = 368.
        EXPECT_EQ(button->geometry().left(), 368);
    }
    EXPECT_EQ(combo(project(), "1037")->geometry().topLeft(), QPoint(10, 180));

    // These settings edits take up to 15 characters and start empty. "1034" is the exception, with
    // a limit of 3.
    for (const char* id : {"1029", "1030", "1031", "1032", "1033", "1035", "1036"}) {
        ASSERT_NE(edit(settings(), id), nullptr) << id;
        EXPECT_EQ(edit(settings(), id)->maxLength(), 15) << id;
        EXPECT_TRUE(edit(settings(), id)->text().isEmpty()) << id;
    }
    EXPECT_EQ(edit(settings(), "1034")->maxLength(), 3);
    EXPECT_EQ(edit(settings(), "1034")->geometry(), QRect(10, 250, 90, 20));
    EXPECT_EQ(combo(settings(), "1038")->itemText(1), "LPB");
    EXPECT_EQ(combo(settings(), "1028")->count(), 4);
    EXPECT_EQ(combo(settings(), "1037")->currentIndex(), 0);
}

TEST_F(ProjectPages, SaveWritesTheRecordTheOutsideReferenceBuilds)
{
    // Resetting the defaults makes the settings start from GetDefaultSettings, so the expected
    // record below only has to change the filled fields.
    press(dlg.get(), "1003"); // Reset Defaults
    fillProject("proj");
    // Index 1 on the settings "1038" combo is stored as FeatureType "1".
    combo(settings(), "1038")->setCurrentIndex(1);
    press(dlg.get(), "1004");
    // Success is a single toast, "proj saved!", shown for 4000 ms.
    ASSERT_EQ(hook.toastTexts(), QStringList({"proj saved!"}));
    EXPECT_EQ(hook.toasts.back().durationMs, 4000);
    EXPECT_TRUE(edit(project(), "1032")->text().isEmpty()); // the page keeps showing the empty edit

    const QString path = projectFile("proj");
    const QByteArray stored = platform::testing::readFile(path);
    // Every saved project checked here is 1376 bytes long, whatever its texts.
    ASSERT_EQ(stored.size(), 1376);
    JobRecord expected = trainer::GetDefaultSettings();
    expected[JobField::ProjectName] = "proj";
    expected[JobField::PositiveList] = "/data/pos.txt";
    expected[JobField::NegativeList] = "/data/neg.txt";
    expected[JobField::OutputDirectory] = "/data/out";
    expected[JobField::SampleHeight] = "32"; // width stays "24": stored for the empty edit
    expected[JobField::FeatureType] = "1";
    // The decrypted bytes must match pythonJobRecord, an independent encoding of the expected
    // record. decodeJobRecord must also read every field back.
    const auto plain = testing_openssl::run(kRecordKey, stored, true);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, trainer_testing::pythonJobRecord(expected));
    const auto decoded = trainer::decodeJobRecord(*plain);
    ASSERT_TRUE(decoded.has_value());
    // Each field is compared separately, with the layout's name in the failure message.
    for (const auto& layout : trainer::jobRecordLayout())
        EXPECT_EQ((*decoded)[layout.field], expected[layout.field]) << layout.name;

    // A second save writes the same bytes; a longer file is replaced whole.
    press(dlg.get(), "1004");
    EXPECT_EQ(platform::testing::readFile(path), stored);
    // A 3000-byte file in place of the project is replaced by exactly the 1376 saved bytes, with
    // no leftover tail.
    ASSERT_TRUE(writeFile(path, QByteArray(3000, 'x')));
    press(dlg.get(), "1004");
    EXPECT_EQ(platform::testing::readFile(path), stored);

    // The name with the extension writes the same file.
    type(combo(project(), "1028"), "proj.cvproj");
    press(dlg.get(), "1004");
    EXPECT_EQ(QDir(platform::productDataFolder()).entryList({"*.cvproj"}), QStringList({"proj.cvproj"}));
}

TEST_F(ProjectPages, RefusalsWriteNothing)
{
    fillProject("keep");
    press(dlg.get(), "1004");
    const QByteArray kept = platform::testing::readFile(projectFile("keep"));
    ASSERT_EQ(kept.size(), 1376);
    // The slash plus 126 characters makes 127, one more than the 126-character limit in the
    // toasts.
    const QString longPath = "/" + QString(126, 'p');

    const struct {
        const char* name;
        std::function<void()> change;
        QString toast;
    } cases[] = {
        {"empty name", [&] { type(combo(project(), "1028"), ""); }, "No can do! Needs a project name."},
        {"empty positive", [&] { type(combo(project(), "1030"), ""); }, "No can do! Needs a positive image directory"},
        {"empty negative", [&] { type(combo(project(), "1031"), ""); }, "No can do! Needs a negative image directory"},
        {"empty output", [&] { type(combo(project(), "1037"), ""); }, "No can do! Needs a directory for the cascade"},
        {"long name", [&] { type(combo(project(), "1028"), QString(127, 'n')); },
         "No can do! Project Name is longer than 126 characters."},
        {"long positive", [&] { hook.fileAnswers.push_back(longPath); press(project(), "1034"); },
         "No can do! Positive Image File List is longer than 126 characters."},
        {"long negative", [&] { hook.fileAnswers.push_back(longPath); press(project(), "1035"); },
         "No can do! Negative Image File List is longer than 126 characters."},
        {"long output", [&] { hook.folderAnswers.push_back(longPath); press(project(), "1038"); },
         "No can do! Output Directory is longer than 126 characters."},
        {"slash", [&] { type(combo(project(), "1028"), "a/b"); }, "No can do! A project name cannot contain / or \\."},
        {"backslash", [&] { type(combo(project(), "1028"), "keep\\x"); }, "No can do! A project name cannot contain / or \\."},
    };
    // Each case starts from the valid "keep" fields and changes one thing. Toasts are cleared
    // after the change, so only Save's toast is compared. The saved file must stay byte for byte,
    // and no other file may appear.
    for (const auto& c : cases) {
        fillProject("keep");
        c.change();
        hook.toasts.clear();
        press(dlg.get(), "1004");
        EXPECT_EQ(hook.toastTexts(), QStringList({c.toast})) << c.name;
        EXPECT_EQ(hook.toasts.back().durationMs, 4000) << c.name;
        EXPECT_EQ(platform::testing::readFile(projectFile("keep")), kept) << c.name;
        EXPECT_EQ(QDir(platform::productDataFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                  QStringList({"keep.cvproj"}))
            << c.name;
    }
    // Texts from the dialogs reach their fields whole, however long; Save refuses them.
    fillProject("keep");
    // The picked texts are 200 or more characters. They show whole in their fields, and Save
    // reports only the first refused field, the positive list.
    const QString picked = "/" + QString(199, 'q');
    hook.fileAnswers.push_back(picked);
    press(project(), "1034");
    hook.fileAnswers.push_back(picked + ".neg");
    press(project(), "1035");
    hook.folderAnswers.push_back(picked + ".out");
    press(project(), "1038");
    EXPECT_EQ(combo(project(), "1030")->currentText(), picked);
    EXPECT_EQ(combo(project(), "1031")->currentText(), picked + ".neg");
    EXPECT_EQ(combo(project(), "1037")->currentText(), picked + ".out");
    EXPECT_EQ(pagesRecord()[JobField::OutputDirectory], picked + ".out");
    hook.toasts.clear();
    press(dlg.get(), "1004");
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Positive Image File List is longer than 126 characters."}));
    EXPECT_EQ(platform::testing::readFile(projectFile("keep")), kept);
}

TEST_F(ProjectPages, ADataFolderThatCannotBeMadeFailsSaveAndLoad)
{
    // The test puts a plain file where the data folder should be. Both save and load must then
    // fail with their toasts.
    const QString appdata = qEnvironmentVariable("APPDATA");
    ASSERT_TRUE(QDir(appdata + "/Vorandel").removeRecursively());
    ASSERT_TRUE(writeFile(appdata + "/Vorandel", "a file where the folder belongs"));
    fillProject("proj");
    press(dlg.get(), "1004");
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot save proj."}));
    hook.toasts.clear();
    dlg->projectPage()->LoadProject();
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot read project proj."}));
    // The file is removed so the data folder can be made again for the next test.
    QFile::remove(appdata + "/Vorandel");
}

// A save that cannot reach the disk whole keeps the saved project byte for byte and says so;
// "saved!" is never shown for it.
TEST_F(ProjectPages, FailedSaveKeepsTheOldProjectAndSaysSo)
{
    using platform::testing::SaveStep;
    fillProject("proj");
    press(dlg.get(), "1004");
    ASSERT_EQ(hook.toastTexts(), QStringList({"proj saved!"}));
    const QByteArray saved = platform::testing::readFile(projectFile("proj"));
    ASSERT_EQ(saved.size(), 1376);
    type(combo(project(), "1037"), "/data/elsewhere");
    // Each failure point is forced on exactly one save attempt. The file listing includes hidden
    // files, so a leftover temporary file would fail the check.
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        hook.toasts.clear();
        platform::testing::FailingSaves failing(step, 600);
        press(dlg.get(), "1004");
        EXPECT_EQ(failing.saves(), 1) << int(step);
        EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot save proj."})) << int(step);
        EXPECT_EQ(platform::testing::readFile(projectFile("proj")), saved) << int(step);
        EXPECT_EQ(QDir(platform::productDataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"proj.cvproj"}));
    }
}

TEST_F(ProjectPages, SaveOnAFullDiskKeepsTheOldProject)
{
    // The test is skipped where a small filesystem cannot be mounted.
    platform::testing::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QByteArray appdata = qgetenv("APPDATA");
    // Pointing APPDATA at the small disk makes productDataFolder, and so the project file, live
    // there.
    qputenv("APPDATA", QByteArray::fromStdString(disk.path()));
    fillProject("proj");
    press(dlg.get(), "1004");
    const QByteArray saved = platform::testing::readFile(projectFile("proj"));
    ASSERT_EQ(saved.size(), 1376);
    // After the first save succeeds, the disk is filled, so the second, changed save cannot be
    // written.
    ASSERT_TRUE(disk.fill());
    hook.toasts.clear();
    type(combo(project(), "1037"), "/data/elsewhere");
    press(dlg.get(), "1004");
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot save proj."}));
    EXPECT_EQ(platform::testing::readFile(projectFile("proj")), saved);
    // APPDATA is restored so later tests use the usual data folder.
    qputenv("APPDATA", appdata);
}

TEST_F(ProjectPages, SaveAndLoadRoundTripWithWidth100)
{
    fillProject("round");
    // Save stores the record that pagesRecord() reads, so the snapshot taken right after it is
    // what a load must restore.
    press(dlg.get(), "1006"); // New Project empties the project fields
    EXPECT_TRUE(combo(project(), "1028")->currentText().isEmpty());
    fillProject("round");
    type(edit(project(), "1032"), "100");
    type(edit(settings(), "1029"), ".9999");
    // Index 3 on the settings "1028" combo shows as "LB" after the load.
    combo(settings(), "1028")->setCurrentIndex(3);
    press(dlg.get(), "1004");
    const JobRecord saved = pagesRecord();

    press(dlg.get(), "1006");
    type(combo(project(), "1028"), "round");
    hook.toasts.clear();
    // A successful load shows no toast and restores every field, including width 100 and ".9999".
    dlg->projectPage()->LoadProject();
    EXPECT_TRUE(hook.toasts.empty());
    EXPECT_EQ(pagesRecord(), saved);
    EXPECT_EQ(edit(project(), "1032")->text(), "100");
    EXPECT_EQ(combo(settings(), "1028")->currentText(), "LB");
}

TEST_F(ProjectPages, LoadFailuresClearTheFieldsAndLeaveFilesAlone)
{
    fillProject("good");
    press(dlg.get(), "1003");
    press(dlg.get(), "1004");
    const QByteArray good = platform::testing::readFile(projectFile("good"));

    // The buffer has the right length but is encrypted under a different 16-character key, so only
    // the key makes it unreadable.
    QByteArray wrongKey(1376, '\0');
    {
        JobRecord r = trainer::GetDefaultSettings();
        r[JobField::ProjectName] = "wrongkey";
        CAESNoWnd other(QStringLiteral("abcdefghijklmnop"));
        const QByteArray plain = *trainer::encodeJobRecord(r);
        ASSERT_EQ(other.EncryptBuffer(plain, wrongKey), 1376);
    }
    // The cases cover no file, an empty file, one byte short, twice the length, the wrong key and
    // bytes of one repeated value. Each must fail with the same toast.
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file
    } cases[] = {
        {"missing", std::nullopt},      {"empty", QByteArray()},         {"short", good.left(1375)},
        {"longer", good + good},        {"wrongkey", wrongKey},          {"garbage", QByteArray(1376, '\x5a')},
    };
    // The fields are refilled and the defaults reset before each load, so the check sees what the
    // failed load itself leaves.
    for (const auto& c : cases) {
        fillProject("good");
        press(dlg.get(), "1003");
        const QString path = projectFile(c.name);
        if (c.content) {
            ASSERT_TRUE(writeFile(path, *c.content));
        }
        type(combo(project(), "1028"), c.name);
        hook.toasts.clear();
        dlg->projectPage()->LoadProject();
        EXPECT_EQ(hook.toastTexts(), QStringList({QString("No can do! Cannot read project %1.").arg(c.name)})) << c.name;
        EXPECT_EQ(pagesRecord()[JobField::ProjectName], "") << c.name;
        // After a failed load, empty sample edits read as "24", the three choice combos read as
        // "0", and every other field is empty.
        JobRecord cleared;
        cleared[JobField::SampleWidth] = cleared[JobField::SampleHeight] = "24"; // as a run reads empty edits
        cleared[JobField::Mode] = cleared[JobField::FeatureType] = cleared[JobField::BoostType] = "0";
        EXPECT_EQ(pagesRecord(), cleared) << c.name;
        // A failed load neither creates, deletes nor rewrites the file.
        EXPECT_EQ(QFile::exists(path), c.content.has_value()) << c.name;
        if (c.content) {
            EXPECT_EQ(platform::testing::readFile(path), *c.content) << c.name;
        }
    }
    // No empty entry was added to any list by the failed loads.
    for (const char* id : {"1028", "1030", "1031", "1037"})
        EXPECT_EQ(combo(project(), id)->findText(""), -1) << id;
}

TEST_F(ProjectPages, StoredChoicesSelectAsTheyRead)
{
    // A stored choice is read as a number. "02" selects index 2. "7" and "-1" leave nothing
    // selected and save again as "-1". "x" falls to index 0.
    const struct {
        const char* stored;
        int index;
        const char* savedAgain;
    } cases[] = {{"2", 2, "2"}, {"02", 2, "2"}, {"7", -1, "-1"}, {"-1", -1, "-1"}, {"x", 0, "0"}};
    for (const auto& c : cases) {
        JobRecord r = trainer::GetDefaultSettings();
        r[JobField::Mode] = c.stored;
        // OnFillSettings puts a record into the pages directly, without any file.
        dlg->OnFillSettings(r);
        EXPECT_EQ(combo(settings(), "1037")->currentIndex(), c.index) << c.stored;
        EXPECT_EQ(pagesRecord()[JobField::Mode], c.savedAgain) << c.stored;
    }
}

// The project is moved out of the data folder, so only the "..." open button can reach it.
TEST_F(ProjectPages, OpenChoosesAFileAnywhere)
{
    // A project saved under another name, then moved out of the data folder.
    fillProject("elsewhere");
    press(dlg.get(), "1003");
    combo(settings(), "1028")->setCurrentIndex(3);
    press(dlg.get(), "1004");
    QTemporaryDir other;
    const QString moved = other.filePath("elsewhere.cvproj");
    ASSERT_TRUE(QFile::rename(projectFile("elsewhere"), moved));

    press(dlg.get(), "1006");
    hook.fileAnswers.push_back(moved);
    hook.toasts.clear();
    // The queued file answer is taken by the open dialog. The name combo then shows the file's
    // base name, and the fields come from the file.
    press(project(), "1029");
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join("|").toStdString();
    EXPECT_EQ(combo(project(), "1028")->currentText(), "elsewhere");
    EXPECT_EQ(combo(project(), "1030")->currentText(), "/data/pos.txt");
    EXPECT_EQ(combo(settings(), "1028")->currentText(), "LB");
    EXPECT_FALSE(QFile::exists(projectFile("elsewhere"))); // nothing made in the data folder
    // Cancel does nothing.
    press(project(), "1029");
    EXPECT_EQ(combo(project(), "1028")->currentText(), "elsewhere");
}

TEST_F(ProjectPages, RecentListsAreKeptAcrossDialogs)
{
    // Saved projects, loaded by choosing them: their texts are listed once each.
    const struct {
        const char* name;
        const char* positive;
    } projects[] = {{"p1", "/lists/a.txt.old"}, {"p2", "/lists/a.txt"}, {"p3", "/lists/b.txt"}};
    // Each project differs only in its name and positive list. The lists are filled by the loads,
    // not by the saves.
    for (const auto& p : projects) {
        fillProject(p.name);
        type(combo(project(), "1030"), p.positive);
        press(dlg.get(), "1004");
    }
    for (const auto& p : projects) {
        type(combo(project(), "1028"), p.name);
        dlg->projectPage()->LoadProject();
    }
    dlg->projectPage()->LoadProject(); // again: nothing doubles
    type(combo(project(), "1028"), "missing");
    dlg->projectPage()->LoadProject(); // a failed load adds no empty entry
    QStringList positives;
    for (int i = 0; i < combo(project(), "1030")->count(); ++i)
        positives << combo(project(), "1030")->itemText(i);
    // Repeated loads and a failed load leave each positive text listed once, with no empty entry.
    EXPECT_EQ(positives, QStringList({"/lists/a.txt.old", "/lists/b.txt"}));

    // Button "2" is Done; closing with it stores the recent lists that open() reads into the new
    // dialog.
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton); // Done stores the lists
    open();
    const auto items = [&](const char* id) {
        QStringList out;
        for (int i = 0; i < combo(project(), id)->count(); ++i)
            out << combo(project(), id)->itemText(i);
        return out;
    };
    EXPECT_EQ(items("1028"), QStringList({"p1", "p2", "p3"}));
    EXPECT_EQ(items("1030"), QStringList({"/lists/a.txt.old", "/lists/b.txt"}));
    EXPECT_EQ(items("1031"), QStringList({"/data/neg.txt"}));
    EXPECT_EQ(items("1037"), QStringList({"/data/out"}));
    // The new dialog lists the names but selects none.
    EXPECT_TRUE(combo(project(), "1028")->currentText().isEmpty());

    // Choosing a name from the list loads that project.
    hook.toasts.clear();
    // Row 1 of the sorted name list is p2. Choosing it loads p2, whose positive list is
    // "/lists/a.txt".
    pickName(1);
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join("|").toStdString();
    EXPECT_EQ(combo(project(), "1030")->currentText(), "/lists/a.txt");
}

TEST_F(ProjectPages, EnterInAFieldClosesTheWayDoneDoes)
{
    fillProject("entered");
    press(dlg.get(), "1004");
    dlg->projectPage()->LoadProject(); // lists the name and the paths
    type(combo(project(), "1028"), "edited");
    // Return in a field accepts the dialog like Done. The recent lists keep the loaded "entered"
    // entries, not the edited name.
    QTest::keyClick(combo(project(), "1028")->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    open();
    EXPECT_EQ(combo(project(), "1028")->itemText(0), "entered");
    EXPECT_EQ(combo(project(), "1030")->itemText(0), "/data/pos.txt");
}

TEST_F(ProjectPages, NewProjectAndResetDefaults)
{
    fillProject("p");
    // Resetting the defaults restores every setting but keeps the project texts. The emptied
    // sample width shows "24" again.
    type(edit(settings(), "1036"), "7");
    combo(settings(), "1037")->setCurrentIndex(2);
    press(dlg.get(), "1003");
    JobRecord expected = trainer::GetDefaultSettings();
    expected[JobField::ProjectName] = "p";
    expected[JobField::PositiveList] = "/data/pos.txt";
    expected[JobField::NegativeList] = "/data/neg.txt";
    expected[JobField::OutputDirectory] = "/data/out";
    EXPECT_EQ(pagesRecord(), expected);
    EXPECT_EQ(edit(project(), "1032")->text(), "24");
    EXPECT_EQ(edit(project(), "1033")->text(), "24");

    type(edit(settings(), "1034"), "9");
    // New Project resets everything, the project texts included, to GetDefaultSettings.
    press(dlg.get(), "1006");
    EXPECT_EQ(pagesRecord(), trainer::GetDefaultSettings());
    EXPECT_EQ(edit(project(), "1032")->text(), "24");
}

TEST_F(ProjectPages, UnsavedProjectAsksBeforeChoosing)
{
    fillProject("first");
    press(dlg.get(), "1004");
    fillProject("second");
    press(dlg.get(), "1004");
    type(combo(project(), "1028"), "first");
    dlg->projectPage()->LoadProject();
    type(combo(project(), "1028"), "second");
    dlg->projectPage()->LoadProject();
    ASSERT_EQ(combo(project(), "1028")->count(), 2);
    // Right after a load the project counts as saved.
    EXPECT_TRUE(dlg->projectPage()->isSaved());

    // Right after a load nothing is asked.
    pickName(0);
    EXPECT_TRUE(hook.messages.empty());
    EXPECT_EQ(combo(project(), "1028")->currentText(), "first");

    // After an edit: No keeps everything and puts the name back.
    type(edit(settings(), "1035"), "3");
    EXPECT_FALSE(dlg->projectPage()->isSaved());
    type(combo(project(), "1028"), "typed");
    // The queued No answers the question. The typed name and the edited setting both stay.
    hook.messageAnswers.push_back(QMessageBox::No);
    pickName(1);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].text, "Project is not saved.  Continue anyway?");
    EXPECT_EQ(hook.messages[0].title, "Kesh Train");
    EXPECT_EQ(combo(project(), "1028")->currentText(), "typed");
    EXPECT_EQ(edit(settings(), "1035")->text(), "3");

    // Yes loads the choice.
    hook.messageAnswers.push_back(QMessageBox::Yes);
    pickName(1);
    EXPECT_EQ(hook.messages.size(), 2u);
    EXPECT_EQ(combo(project(), "1028")->currentText(), "second");
    EXPECT_EQ(edit(settings(), "1035")->text(), "");

    // "..." asks too, with its own caption; a folder picked by "..." is an edit.
    hook.folderAnswers.push_back("/somewhere");
    press(project(), "1038");
    hook.messageAnswers.push_back(QMessageBox::No);
    press(project(), "1029");
    ASSERT_EQ(hook.messages.size(), 3u);
    EXPECT_EQ(hook.messages[2].title, "Quorrel");
    EXPECT_EQ(combo(project(), "1037")->currentText(), "/somewhere");

    // A save makes it saved again.
    press(dlg.get(), "1004");
    EXPECT_TRUE(dlg->projectPage()->isSaved());
}

// The key settings as a named pipe: Save neither blocks nor opens it, the project is saved
// under the default key, and the operator is told.
TEST_F(ProjectPages, KeySettingsThatAreNoRegularFileSaveUnderTheDefaultKeyAndSaySo)
{
    // The key settings path is replaced by a named pipe for this test. Save must not open it for
    // reading and must leave it a pipe.
    platform::testing::PipeInPlace pipe(keySettings().filePath());
    ASSERT_TRUE(pipe.made());
    fillProject("piped");
    press(dlg.get(), "1004");
    // Two toasts are expected: the save confirmation, then the notice that the key settings were
    // not used.
    EXPECT_EQ(hook.toastTexts(), QStringList({"piped saved!", *keySettingsNotice()}));
    // The file decrypts with kRecordKey, which shows it was saved under the default key.
    const auto plain = testing_openssl::run(kRecordKey, platform::testing::readFile(projectFile("piped")), true);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ((*trainer::decodeJobRecord(*plain))[JobField::ProjectName], "piped");
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}

// A project name longer than the list's entries (195 characters, picked with "...") is shown
// and loaded whole, and simply not remembered: after a restart the list holds nothing cut.
TEST_F(ProjectPages, ALongPickedProjectNameIsUsedWholeAndNotRemembered)
{
    fillProject("short");
    press(dlg.get(), "1004");
    QTemporaryDir other;
    // The 195-character name goes into a file outside the data folder, copied from a saved project
    // so it loads cleanly.
    const QString longName = QString(195, 'n');
    const QString picked = other.filePath(longName + ".cvproj");
    ASSERT_TRUE(QFile::copy(projectFile("short"), picked));

    hook.toasts.clear();
    hook.fileAnswers.push_back(picked);
    press(project(), "1029");
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join("|").toStdString();
    EXPECT_EQ(combo(project(), "1030")->currentText(), "/data/pos.txt");
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < combo(project(), "1028")->count(); ++i)
            out << combo(project(), "1028")->itemText(i);
        return out;
    };
    // For this run the long name is listed whole next to "short". After Done and a new dialog,
    // only "short" remains.
    EXPECT_EQ(names(), QStringList({longName, "short"})); // whole, for this run (the box is sorted)

    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton); // Done stores the lists
    open();
    EXPECT_EQ(names(), QStringList({"short"}));
}
