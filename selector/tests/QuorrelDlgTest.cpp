/*
 * Drives the main CQuorrelDlg window through its child widgets, found by object name. A
 * RecordingUiHook answers the folder and file pickers and the message boxes from queues, and
 * records toasts and questions. Each test starts with the files of the product data folder
 * removed, so the project combo starts empty, and writes its images with OpenCV into temporary
 * folders. The tests cover listing and showing images, the unsaved-work question before anything
 * is dropped, saving and loading projects through the combo, refusals, and saves that fail without
 * losing the project already on disk.
 */
#include "platform/testing/TestFiles.h"
#include "foundation/CFlatFileEx.h"
#include "platform/DialogUnits.h"
#include "platform/Paths.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/NamedPipe.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "selector/core/ProjectFile.h"
#include "selector/ui/CQuorrelDlg.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <chrono>

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// Converts the path to the file-system encoding, so cv::imwrite receives a std::string it can
// open.
std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Every test starts with an empty project folder and a recording hook.
class QuorrelDlgTest : public ::testing::Test {
protected:
    // Removes only the files, hidden ones too, so projects from earlier tests are not listed;
    // subfolders stay.
    void SetUp() override
    {
        dataFolder = platform::productDataFolder();
        // An empty path would make QDir point at the current directory, whose files would then be
        // removed.
        ASSERT_FALSE(dataFolder.isEmpty());
        QDir data(dataFolder);
        for (const QString& name : data.entryList(QDir::Files | QDir::Hidden))
            data.remove(name);
    }

    QPushButton* button(CQuorrelDlg& dlg, const char* id) { return dlg.findChild<QPushButton*>(id); }
    QComboBox* combo(CQuorrelDlg& dlg) { return dlg.findChild<QComboBox*>("1002"); }
    QLineEdit* edit(CQuorrelDlg& dlg, const char* id) { return dlg.findChild<QLineEdit*>(id); }
    QTreeView* list(CQuorrelDlg& dlg) { return dlg.findChild<QTreeView*>("1000"); }
    int listRows(CQuorrelDlg& dlg) { return list(dlg)->model()->rowCount(); }
    QString cell(CQuorrelDlg& dlg, int row, int column)
    {
        return list(dlg)->model()->index(row, column).data().toString();
    }
    void click(CQuorrelDlg& dlg, const char* id) { QTest::mouseClick(button(dlg, id), Qt::LeftButton); }
    // The folder is queued before "..." is clicked, so the picker returns it at once.
    void chooseFolder(CQuorrelDlg& dlg, const QString& folder)
    {
        hook.folderAnswers.push_back(folder);
        click(dlg, "1003");
    }
    // A single click first selects the row, then the double click at its centre opens it.
    void doubleClickRow(CQuorrelDlg& dlg, int row)
    {
        QTreeView* view = list(dlg);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // setCurrentIndex alone does not emit activated, and the dialog loads a project only on a
    // choice from the list, so the signal is emitted by hand.
    void select(CQuorrelDlg& dlg, const QString& name)
    {
        QComboBox* box = combo(dlg);
        const int index = box->findText(name, Qt::MatchExactly);
        ASSERT_GE(index, 0) << name.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Puts the name in the combo's edit and presses Save Project.
    void saveAs(CQuorrelDlg& dlg, const QString& name)
    {
        combo(dlg)->setEditText(name);
        click(dlg, "1007");
    }
    // A folder of three small images and a project folder listing it.
    QString makeStills()
    {
        // Three 40×30 images (cv::Mat takes rows, then columns) in one uniform colour.
        for (const char* name : {"a.png", "b.png", "c.png"})
            EXPECT_TRUE(cv::imwrite(native(stills.filePath(name)), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 9, 9))));
        return stills.path();
    }

    // Created for each test; its queues feed the dialogs' pickers and questions.
    platform::RecordingUiHook hook;
    // The temporary image folder, removed together with the fixture.
    QTemporaryDir stills;
    QString dataFolder;
};

TEST_F(QuorrelDlgTest, ControlsAndTheListColumns)
{
    CQuorrelDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Brix Quorrel");
    // The image pane's geometry is given in dialog units and converted by dluRect.
    EXPECT_EQ(dlg.findChild<QWidget*>("1009")->geometry(), platform::dluRect(2, 2, 428, 298));
    const struct {
        const char* id;
        const char* text;
    } buttons[] = {{"1004", "..."}, {"1005", "New Project"}, {"1007", "Save Project"}, {"1008", "Output File"},
                   {"1017", "Apply"}, {"1003", "..."}, {"1", "OK"}};
    for (const auto& b : buttons) {
        ASSERT_NE(button(dlg, b.id), nullptr) << b.id;
        EXPECT_EQ(button(dlg, b.id)->text(), b.text);
    }
    QTreeView* view = list(dlg);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Image File");
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Region of Interest");
    EXPECT_EQ(view->columnWidth(0), 440);
    EXPECT_EQ(view->columnWidth(1), 340);
    // Only one row can be selected at a time, and the highlight keeps its colour when the window
    // loses focus.
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view->palette().color(QPalette::Inactive, QPalette::Highlight),
              view->palette().color(QPalette::Active, QPalette::Highlight));
    // The width edit starts empty while the state already holds the default side of 24.
    EXPECT_TRUE(edit(dlg, "1012")->text().isEmpty());
    EXPECT_EQ(dlg.state().vectorWidth, 24);
}

TEST_F(QuorrelDlgTest, FolderListsItsImagesAndDoubleClickShowsOne)
{
    const QString folder = makeStills();
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, folder);
    EXPECT_EQ(edit(dlg, "1001")->text(), folder);
    ASSERT_EQ(listRows(dlg), 3);
    // Rows follow file-name order: a.png first, c.png last, each region text empty.
    EXPECT_EQ(cell(dlg, 0, 0), folder + "/a.png");
    EXPECT_EQ(cell(dlg, 2, 0), folder + "/c.png");
    EXPECT_EQ(cell(dlg, 0, 1), "");

    doubleClickRow(dlg, 1);
    EXPECT_TRUE(dlg.state().imageLoaded());
    EXPECT_EQ(dlg.state().currentPath(), folder + "/b.png");
    EXPECT_TRUE(hook.toasts.empty());

    hook.folderAnswers.push_back(""); // a cancelled picker changes nothing
    click(dlg, "1003");
    EXPECT_EQ(listRows(dlg), 3);
    EXPECT_TRUE(dlg.state().imageLoaded());
}

TEST_F(QuorrelDlgTest, UnreadableImagesGiveTheToastAndAWhitePane)
{
    // a.png holds plain text and cannot be decoded; b.png is valid and is shown first, so the
    // failure has something to clear.
    writeFile(stills.filePath("a.png"), "not an image");
    ASSERT_TRUE(cv::imwrite(native(stills.filePath("b.png")), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 9, 9))));
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, stills.path());
    doubleClickRow(dlg, 1);
    ASSERT_TRUE(dlg.state().imageLoaded());
    doubleClickRow(dlg, 0);
    // The failed read gives a 2000 ms toast and unloads the image shown before, yet the row stays
    // listed and both files still give two rows.
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot read " + stills.filePath("a.png")}));
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_FALSE(dlg.state().imageLoaded());
    EXPECT_TRUE(dlg.state().currentPath().isEmpty());
    EXPECT_EQ(listRows(dlg), 2);
    const QImage pane = dlg.findChild<QWidget*>("1009")->grab().toImage();
    // The pane is painted white.
    EXPECT_EQ(pane.pixel(20, 20), qRgb(255, 255, 255));
}

// A listed image that has become a named pipe is an image that cannot be read, told at once:
// reading it the ordinary way would wait for a writer, and hold the window, for good.
TEST_F(QuorrelDlgTest, AnImageThatIsANamedPipeGivesTheToastAtOnce)
{
    constexpr std::chrono::milliseconds kAtOnce{1000};
    const QString folder = makeStills();
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, folder);
    ASSERT_EQ(cell(dlg, 0, 0), folder + "/a.png");
    // The file is swapped for a pipe after the listing, so the row is still there to double-click.
    ASSERT_TRUE(QFile::remove(stills.filePath("a.png")));
    platform::testing::NamedPipe pipe(stills.filePath("a.png"));
    ASSERT_TRUE(pipe.made());

    const auto start = std::chrono::steady_clock::now();
    doubleClickRow(dlg, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::testing::scaled(kAtOnce));
    EXPECT_FALSE(pipe.released()) << "the window waited on the pipe";
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot read " + pipe.path()}));
    EXPECT_FALSE(dlg.state().imageLoaded());
}

TEST_F(QuorrelDlgTest, GrabShowsTheFittedImageAtOneOne)
{
    // A 300-wide, 1000-tall image; OpenCV's BGR (50,100,200) reads back as RGB (200,100,50).
    ASSERT_TRUE(cv::imwrite(native(stills.filePath("tall.png")), cv::Mat(1000, 300, CV_8UC3, cv::Scalar(50, 100, 200))));
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, stills.path());
    doubleClickRow(dlg, 0);
    // The image is fitted by 480/1000 = 0.48, so its 300 columns become 144. Pixels x 1..144 and y
    // 1..480 carry the colour, while column and row 0, and everything from x 145 or y 481 on, stay
    // white.
    const QImage pane = dlg.findChild<QWidget*>("1009")->grab().toImage();
    EXPECT_EQ(pane.pixel(1, 1), qRgb(200, 100, 50));
    EXPECT_EQ(pane.pixel(144, 480), qRgb(200, 100, 50));
    EXPECT_EQ(pane.pixel(0, 0), qRgb(255, 255, 255));
    for (int x : {145, 146, 300, 640})
        EXPECT_EQ(pane.pixel(x, 100), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(pane.pixel(50, 481), qRgb(255, 255, 255));
}

TEST_F(QuorrelDlgTest, UnsavedWorkIsAskedForBeforeItIsDropped)
{
    const QString folder = makeStills();
    // Every mix of saved flag, closing action and answer: 2 × 4 × 2 = 16 dialogs.
    enum Action { Ok, Esc, CloseBox, NewProject };
    for (bool saved : {true, false}) {
        for (Action action : {Ok, Esc, CloseBox, NewProject}) {
            for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
                // The answers go to this hook, made after the fixture's, and the checks read it
                // too.
                platform::RecordingUiHook local;
                local.folderAnswers.push_back(folder);
                local.messageAnswers.push_back(answer);
                CQuorrelDlg dlg;
                dlg.show();
                // Lists the three images, giving the dialog work it could lose.
                QTest::mouseClick(button(dlg, "1003"), Qt::LeftButton);
                // Set by hand, so the question depends only on this flag.
                dlg.state().saved = saved;
                switch (action) {
                case Ok: QTest::mouseClick(button(dlg, "1"), Qt::LeftButton); break;
                case Esc: QTest::keyClick(&dlg, Qt::Key_Escape); break;
                case CloseBox: dlg.close(); break;
                case NewProject: QTest::mouseClick(button(dlg, "1005"), Qt::LeftButton); break;
                }
                const std::string where = "saved " + std::to_string(saved) + " action " + std::to_string(action) +
                                          " answer " + std::to_string(answer == QMessageBox::Yes);
                // The question comes only when the project is unsaved.
                ASSERT_EQ(local.messages.size(), saved ? 0u : 1u) << where;
                if (!saved) {
                    EXPECT_EQ(local.messages[0].title, "Quorrel");
                    EXPECT_EQ(local.messages[0].text, "Project is not saved.  Continue anyway?");
                }
                // The action goes ahead when the project is saved or the answer is Yes: OK, Esc
                // and the close box hide the window, and New Project empties the list. After No,
                // window and list stay as they were, and hiding keeps all three rows.
                const bool goesOn = saved || answer == QMessageBox::Yes;
                if (action == NewProject) {
                    EXPECT_TRUE(dlg.isVisible()) << where;
                    EXPECT_EQ(listRows(dlg), goesOn ? 0 : 3) << where;
                } else {
                    EXPECT_EQ(dlg.isVisible(), !goesOn) << where;
                    EXPECT_EQ(listRows(dlg), 3) << where;
                }
            }
        }
    }
}

TEST_F(QuorrelDlgTest, ANewImageFolderAsksBeforeDroppingUnsavedWork)
{
    const QString folder = makeStills();
    QTemporaryDir other;
    ASSERT_TRUE(cv::imwrite(native(other.filePath("z.png")), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 9, 9))));
    CQuorrelDlg dlg;
    chooseFolder(dlg, folder);
    EXPECT_TRUE(hook.messages.empty()); // nothing to lose yet
    // One region edit and a cleared saved flag make work to lose.
    dlg.state().setRegionText(0, "1  1 2 3 4");
    dlg.state().saved = false;

    // No keeps the old folder, the list and the region text.
    hook.messageAnswers.push_back(QMessageBox::No);
    chooseFolder(dlg, other.path());
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].title, "Quorrel");
    EXPECT_EQ(hook.messages[0].text, "Project is not saved.  Continue anyway?");
    EXPECT_EQ(edit(dlg, "1001")->text(), folder);
    ASSERT_EQ(listRows(dlg), 3);
    EXPECT_EQ(cell(dlg, 0, 1), "1  1 2 3 4");

    hook.folderAnswers.push_back(""); // a cancelled picker asks nothing
    click(dlg, "1003");
    // The question comes only after a folder was picked, so cancelling the picker asks nothing.
    EXPECT_EQ(hook.messages.size(), 1u);

    // Yes replaces the folder and lists its single image.
    hook.messageAnswers.push_back(QMessageBox::Yes);
    chooseFolder(dlg, other.path());
    EXPECT_EQ(hook.messages.size(), 2u);
    EXPECT_EQ(edit(dlg, "1001")->text(), other.path());
    ASSERT_EQ(listRows(dlg), 1);
    EXPECT_EQ(cell(dlg, 0, 0), other.filePath("z.png"));
}

TEST_F(QuorrelDlgTest, TypingANameNeitherCompletesNorLoadsAnotherProject)
{
    const QString folder = makeStills();
    // A stored project whose name starts with the text typed below.
    ASSERT_TRUE(selector::saveProject(dataFolder + "/abcdefg.proj", {24, 24, false, "/elsewhere"},
                                      {{"/elsewhere/1.png", "1  1 1 1 1"}}));
    const QByteArray otherBefore = readFile(dataFolder + "/abcdefg.proj");
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, folder);
    dlg.state().setRegionText(1, "1  5 6 7 8");

    // The window must be active for the key clicks to reach the focused line edit.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QLineEdit* typed = combo(dlg)->lineEdit();
    typed->setFocus();
    QTest::keyClicks(typed, "ab");
    // No completion: the text stays "ab" rather than becoming abcdefg.
    EXPECT_EQ(combo(dlg)->currentText(), "ab");

    click(dlg, "1007"); // the click takes the focus from the combo
    EXPECT_EQ(edit(dlg, "1001")->text(), folder); // nothing was loaded
    // Save uses the typed name: ab.proj gets all three rows, and abcdefg.proj is untouched.
    EXPECT_EQ(hook.toastTexts(), QStringList({"ab saved!"}));
    EXPECT_EQ(readFile(dataFolder + "/abcdefg.proj"), otherBefore);
    const selector::LoadedProject saved = selector::loadProject(dataFolder + "/ab.proj");
    ASSERT_EQ(saved.rows.size(), 3u);
    EXPECT_EQ(saved.rows[1].regionText, "1  5 6 7 8");

    // The exact name of a stored project, typed, loads nothing either: only a choice from
    // the list does.
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, "abcdefg");
    // Clicking the width edit takes the focus from the combo, and that loads nothing.
    QTest::mouseClick(edit(dlg, "1012"), Qt::LeftButton);
    EXPECT_EQ(edit(dlg, "1001")->text(), folder);
    EXPECT_EQ(listRows(dlg), 3);

    // Chosen from the drop-down list, it loads.
    QComboBox* box = combo(dlg);
    // Opening the popup and clicking the item is a choice from the list, which loads the stored
    // project's folder and its one row.
    box->showPopup();
    QAbstractItemView* popup = box->view();
    const QModelIndex stored = box->model()->index(box->findText("abcdefg"), 0);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(stored).center());
    EXPECT_EQ(edit(dlg, "1001")->text(), "/elsewhere");
    EXPECT_EQ(listRows(dlg), 1);
}

TEST_F(QuorrelDlgTest, ComboListsTheStoredProjectsAtStart)
{
    // Names appear without .proj in case-insensitive order (a, B, c), x.PROJ and notes.txt are
    // skipped, and no project is chosen at start.
    for (const char* name : {"c.proj", "a.proj", "B.proj", "x.PROJ", "notes.txt"})
        writeFile(dataFolder + "/" + name, "");
    CQuorrelDlg dlg;
    QComboBox* box = combo(dlg);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, QStringList({"a", "B", "c"}));
    EXPECT_TRUE(box->currentText().isEmpty());
}

TEST_F(QuorrelDlgTest, SaveThenSelectRestoresEveryRow)
{
    const QString folder = makeStills();
    {
        CQuorrelDlg dlg;
        chooseFolder(dlg, folder);
        dlg.state().setRegionText(0, "1  1 2 3 4");
        // Width 40, height 0 and the checkbox are set; all three go into the header.
        dlg.findChild<QLineEdit*>("1012")->setText("40");
        dlg.findChild<QLineEdit*>("1015")->setText("0");
        dlg.findChild<QCheckBox*>("1016")->setChecked(true);
        dlg.state().saved = false;
        saveAs(dlg, "abcdefg");
        EXPECT_EQ(hook.toastTexts(), QStringList({"abcdefg saved!"}));
        EXPECT_TRUE(dlg.state().saved);
        // Saving again under the same name adds no second combo entry.
        saveAs(dlg, "abcdefg");
        EXPECT_EQ(combo(dlg)->count(), 1);
        // Header plus three rows: 4 × 2064 bytes.
        EXPECT_EQ(QFileInfo(dataFolder + "/abcdefg.proj").size(), 4 * 2064);
    }
    // A new dialog reads the stored project names when it is constructed.
    CQuorrelDlg dlg;
    ASSERT_EQ(combo(dlg)->count(), 1);
    select(dlg, "abcdefg");
    EXPECT_EQ(combo(dlg)->currentText(), "abcdefg");
    EXPECT_EQ(edit(dlg, "1001")->text(), folder);
    EXPECT_EQ(edit(dlg, "1012")->text(), "40");
    // The stored height 0 comes back as 24, both in the edit and in the state.
    EXPECT_EQ(edit(dlg, "1015")->text(), "24");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1016")->isChecked());
    EXPECT_EQ(dlg.state().vectorWidth, 40);
    EXPECT_EQ(dlg.state().vectorHeight, 24);
    ASSERT_EQ(listRows(dlg), 3);
    EXPECT_EQ(cell(dlg, 0, 1), "1  1 2 3 4");
    EXPECT_EQ(cell(dlg, 1, 1), "");
}

TEST_F(QuorrelDlgTest, SelectAnsweredNoKeepsTheLoadedProjectsName)
{
    const QString folder = makeStills();
    CQuorrelDlg dlg;
    chooseFolder(dlg, folder);
    saveAs(dlg, "first");
    combo(dlg)->setEditText("second");
    dlg.state().setRows({{"/only.png", ""}});
    // Saved under "second", which becomes the loaded project.
    click(dlg, "1007");
    // Back in "second" with unsaved work; select "first" and say No.
    dlg.state().setRows({{"/x.png", ""}, {"/y.png", ""}});
    dlg.state().saved = false;
    hook.messageAnswers.push_back(QMessageBox::No);
    // Answering No puts "second" back in the combo's text and keeps the two unsaved rows.
    select(dlg, "first");
    EXPECT_EQ(combo(dlg)->currentText(), "second");
    EXPECT_EQ(dlg.state().rows().size(), 2u);
    const QByteArray firstBefore = readFile(dataFolder + "/first.proj");
    // Save still goes to second.proj, as header plus two rows (3 × 2064), and first.proj stays
    // unchanged.
    click(dlg, "1007");
    EXPECT_EQ(readFile(dataFolder + "/first.proj"), firstBefore);
    EXPECT_EQ(QFileInfo(dataFolder + "/second.proj").size(), 3 * 2064);
}

TEST_F(QuorrelDlgTest, SaveRefusals)
{
    // Each refusal is one 4000 ms toast and writes no file: no name, a slash in the name, no image
    // folder, or a folder of 1018 units, one past the header limit.
    const struct {
        const char* name;
        QString folder;
        QString toast;
    } cases[] = {
        {"", "/stills", "No can do! Needs a project name."},
        {"a/b", "/stills", "No can do! A project name cannot contain / or \\."},
        {"p", "", "No can do! Needs a image directory"},
        {"p", "/" + QString(1017, u'f'), "No can do! Too long for a project: /" + QString(1017, u'f')},
    };
    for (const auto& c : cases) {
        // A hook for each case, so each case sees only its own toast.
        platform::RecordingUiHook local;
        CQuorrelDlg dlg;
        edit(dlg, "1001")->setText(c.folder);
        saveAs(dlg, c.name);
        EXPECT_EQ(local.toastTexts(), QStringList({c.toast})) << c.name;
        EXPECT_EQ(local.toasts[0].durationMs, 4000);
        EXPECT_TRUE(QDir(dataFolder).isEmpty()) << c.name;
    }
}

TEST_F(QuorrelDlgTest, UnreadableProjectsLoadEmptyAndAskBeforeBeingOverwritten)
{
    {
        // The right layout under the Default key, which loading as a project cannot read.
        CFlatFileEx other(dataFolder + "/wrong.proj", selector::kProjectRecordSize, CipherKeyKind::Default,
                          CFlatFileEx::OpenMode::ReadWrite);
        ASSERT_TRUE(other.writeAll({selector::encodeHeader({40, 40, true, "/x"})}));
    }
    writeFile(dataFolder + "/empty.proj", "");
    const QByteArray wrongBytes = readFile(dataFolder + "/wrong.proj");

    CQuorrelDlg dlg;
    // An empty file loads without a toast; the undecodable one gives a toast, an empty list and
    // the width fallback of 24.
    select(dlg, "empty");
    EXPECT_TRUE(hook.toasts.empty());
    select(dlg, "wrong");
    EXPECT_EQ(hook.toastTexts(), QStringList({"Could not read project wrong!"}));
    EXPECT_EQ(listRows(dlg), 0);
    EXPECT_EQ(edit(dlg, "1012")->text(), "24");

    edit(dlg, "1001")->setText("/stills");
    // Overwriting a project that could not be read is asked first, and No leaves its bytes as they
    // were.
    hook.messageAnswers.push_back(QMessageBox::No);
    click(dlg, "1007");
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].text, "wrong could not be read.  Overwrite it anyway?");
    EXPECT_EQ(readFile(dataFolder + "/wrong.proj"), wrongBytes);

    combo(dlg)->setEditText("empty");
    click(dlg, "1007");
    EXPECT_EQ(hook.messages.size(), 1u); // an empty file is not guarded
    EXPECT_EQ(hook.toastTexts().last(), "empty saved!");
}

TEST_F(QuorrelDlgTest, OpenProjectNamesItAfterTheFile)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(selector::saveProject(elsewhere.filePath("faces.proj"), {30, 20, false, "/f"}, {{"/f/1.png", ""}}));
    CQuorrelDlg dlg;
    hook.fileAnswers.push_back(elsewhere.filePath("faces.proj"));
    // Clicking 1004 takes the queued file answer; the project is named after the file's base name
    // and listed at index 0.
    click(dlg, "1004");
    EXPECT_EQ(combo(dlg)->currentText(), "faces");
    EXPECT_EQ(combo(dlg)->findText("faces"), 0);
    EXPECT_EQ(listRows(dlg), 1);
    // The header's width 30 and height 20 give an aspect ratio of 30 / 20 = 1.5.
    EXPECT_DOUBLE_EQ(dlg.state().aspectRatio, 1.5);

    hook.fileAnswers.push_back(""); // Cancel changes nothing
    click(dlg, "1004");
    EXPECT_EQ(listRows(dlg), 1);
}

TEST_F(QuorrelDlgTest, SaveIntoAnUnmakeableDataFolderFails)
{
    CQuorrelDlg dlg;
    // The data folder is replaced by a plain file, so it cannot be created and the save must fail.
    ASSERT_TRUE(QDir(dataFolder).removeRecursively());
    writeFile(dataFolder, "in the way");
    edit(dlg, "1001")->setText("/stills");
    dlg.state().saved = false;
    saveAs(dlg, "p");
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot write " + dataFolder + "/p.proj"}));
    EXPECT_FALSE(dlg.state().saved);
    EXPECT_EQ(combo(dlg)->findText("p"), -1); // not listed: nothing was saved
    // Restores the data folder for the tests that follow.
    QFile::remove(dataFolder);
    QDir().mkpath(dataFolder);
}

// Six rows make a file smaller than Qt's write buffer: a save whose bytes never reach the disk
// must keep every row of the saved project, and say so.
TEST_F(QuorrelDlgTest, FailedSaveKeepsEveryRowOfTheSavedProject)
{
    using platform::testing::SaveStep;
    // Three more images beside the three from makeStills make six rows.
    for (const char* name : {"d.png", "e.png", "f.png"})
        EXPECT_TRUE(cv::imwrite(native(stills.filePath(name)), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 9, 9))));
    const QString folder = makeStills();
    CQuorrelDlg dlg;
    dlg.show();
    chooseFolder(dlg, folder);
    ASSERT_EQ(listRows(dlg), 6);
    saveAs(dlg, "p");
    const QString path = dataFolder + "/p.proj";
    const QByteArray saved = readFile(path);
    // Header plus six rows: 7 × 2064 bytes.
    ASSERT_EQ(saved.size(), 7 * 2064);
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        hook.toasts.clear();
        // Cleared on each pass so a failed save can be seen to leave it false.
        dlg.state().saved = false;
        platform::testing::FailingSaves failing(step, 4096);
        saveAs(dlg, "p");
        EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot write " + path})) << int(step);
        EXPECT_EQ(readFile(path), saved) << int(step);
        EXPECT_FALSE(dlg.state().saved) << int(step);
    }
}

TEST_F(QuorrelDlgTest, OutputFileButtonRunsTheCommand)
{
    CQuorrelDlg dlg;
    // With no project name typed, the button gives the same refusal toast as the output-file
    // command.
    click(dlg, "1008");
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Need a project name."}));
}

} // namespace
