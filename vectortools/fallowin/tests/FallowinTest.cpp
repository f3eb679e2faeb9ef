/*
 * Drives CFallowinDlg end to end against .vec files that a fixture script writes into a temporary
 * folder. m_hook supplies the folder picker's answers from folderAnswers and records the toasts
 * shown. This lets merge() choose a folder through OnBrowseForDirectory, click the buttons of the
 * named rows and press the button whose object name is "1000". The tests compare merged bytes with
 * a merge made by the same script. They check that every refusal leaves an earlier output and the
 * window untouched. They also cover listing order, toggling, double clicks, appending folders and
 * the list box geometry.
 */
#include "vectortools/fallowin/CFallowinDlg.h"
#include "formats/testing/VecTestSupport.h"

#include "platform/testing/RecordingUiHook.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vectortools::testing::fileBytes;
using vectortools::testing::runFixtureScript;

namespace {

struct InputFile {
    QString name;
    int vecsize;
    int records;
    QStringList extra; // further script options (--count, --cut)
};

class FallowinMerge : public ::testing::Test {
protected:
    void write(const InputFile& file)
    {
        // The seed is taken from the length of the name.
        const auto result = runFixtureScript(QStringList{"write", QDir(m_folder).filePath(file.name), "--vecsize",
                                                         QString::number(file.vecsize), "--records",
                                                         QString::number(file.records), "--pattern", "ramp",
                                                         "--seed", QString::number(file.name.size())}
                                             + file.extra);
        // An ASSERT inside a helper returns from the helper only, so the test itself keeps
        // running.
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }
    // Plants plain text as MergedVectorFile.vec so the tests can show that a refusal never touches
    // it.
    void writeEarlierOutput()
    {
        QFile earlier(merged());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier merge");
    }
    QString merged() const { return QDir(m_folder).filePath("MergedVectorFile.vec"); }

    // Opens the window, picks the folder, selects the named rows and presses "Fallowin".
    void merge(CFallowinDlg& dialog, const QStringList& selectedNames)
    {
        // Queued before the call, because OnBrowseForDirectory asks for the folder at once.
        m_hook.folderAnswers.push_back(m_folder);
        dialog.OnBrowseForDirectory();
        const auto& rows = dialog.list()->rows();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (selectedNames.contains(QFileInfo(rows[static_cast<std::size_t>(i)].path).fileName()))
                dialog.list()->selectButton(i)->click();
        // Clicking runs OnMerge synchronously, so the results can be checked right after.
        dialog.findChild<QPushButton*>("1000")->click();
    }

    QTemporaryDir m_dir;
    // m_dir is declared first, so it is constructed before this initializer reads its path.
    QString m_folder = m_dir.path();
    platform::RecordingUiHook m_hook;
};

} // namespace

TEST_F(FallowinMerge, TwoFilesGiveExactlyTheReferenceMergeUpperRowFirst)
{
    write({"b.vec", 576, 50, {}});
    write({"A.vec", 576, 100, {}});
    // The reference goes beside the temporary folder rather than inside it, so the dialog's
    // listing does not pick it up.
    const QString reference = QDir(m_dir.path() + "/..").filePath(QFileInfo(m_dir.path()).fileName() + "-ref.vec");
    // A before b matches the listing's case-insensitive order, in which A.vec is the upper row.
    ASSERT_EQ(runFixtureScript({"merge", reference, m_dir.filePath("A.vec"), m_dir.filePath("b.vec")}).exitCode, 0);

    CFallowinDlg dialog;
    dialog.show();
    merge(dialog, {"A.vec", "b.vec"});
    EXPECT_EQ(m_hook.toastTexts(), QStringList{"Vector file merge is complete! Exiting"});
    // kToastSeconds, 4.0, arrives as 4000 ms.
    EXPECT_EQ(m_hook.toasts.at(0).durationMs, 4000);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // accept() hides the dialog.
    EXPECT_FALSE(dialog.isVisible());
    const std::string bytes = fileBytes(merged());
    // A 12-byte header plus 150 records of 1153 bytes each.
    EXPECT_EQ(bytes.size(), 12u + 150u * 1153u);
    EXPECT_EQ(bytes, fileBytes(reference));
    QFile::remove(reference);
    // Only the merged output was added to the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QStringList{"*.vec"}, QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{"A.vec", "b.vec", "MergedVectorFile.vec"}));
}

TEST_F(FallowinMerge, RefusalsLeaveTheEarlierOutputAndTheWindowOpen)
{
    const struct Case {
        const char* name;
        std::vector<InputFile> files;
        QString toast;
    } cases[] = {
        {"size mismatch", {{"a.vec", 576, 2, {}}, {"b.vec", 100, 2, {}}}, "All the vectors must be the same size!"},
        {"size 10238",
         {{"a.vec", 10238, 1, {}}},
         "Cannot create merge file or the vector record size is > 10237"},
        {"size 0", {{"a.vec", 0, 2, {}}}, "No can do! The vector size must be at least 1."},
        {"size -1", {{"a.vec", -1, 2, {}}}, "No can do! The vector size must be at least 1."},
        {"negative count", {{"a.vec", 4, 2, {"--count", "-2"}}}, "No can do! a.vec has a negative vector count."},
        {"short file",
         {{"a.vec", 4, 2, {}}, {"short.vec", 4, 3, {"--cut", "1"}}},
         "No can do! short.vec holds fewer vectors than its header says."},
        {"nothing selected", {}, "No can do! No vector file selected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subfolder, so files from earlier cases are not listed.
        m_folder = m_dir.filePath(QString(c.name).replace(' ', '_'));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // The hook lives for the whole test, so toasts from earlier cases must be cleared.
        m_hook.toasts.clear();
        QStringList names;
        for (const auto& file : c.files) {
            write(file);
            names << file.name;
        }
        // This text ends in .vec, so it is listed as well, but it is never selected.
        writeEarlierOutput();
        CFallowinDlg dialog;
        dialog.show();
        merge(dialog, names);
        EXPECT_EQ(m_hook.toastTexts(), QStringList{c.toast});
        EXPECT_TRUE(dialog.isVisible());
        // The refusal came before commit, so the planted text survives.
        EXPECT_EQ(fileBytes(merged()), "an earlier merge");
        // The selections stay for the next try.
        for (int i = 0; i < static_cast<int>(dialog.list()->rows().size()); ++i) {
            const QString name = QFileInfo(dialog.list()->rows()[std::size_t(i)].path).fileName();
            EXPECT_EQ(dialog.list()->selectionImageId(i), names.contains(name) ? 135 : 134);
        }
        // Nothing named after the output with a further suffix is left behind.
        EXPECT_EQ(QDir(m_folder).entryList(QStringList{"MergedVectorFile.vec.*"}, QDir::Files), QStringList{});
    }
}

TEST_F(FallowinMerge, LargestRecordSizeMerges)
{
    // 10237 is exactly kLargestVecsize.
    write({"a.vec", 10237, 2, {}});
    CFallowinDlg dialog;
    merge(dialog, {"a.vec"});
    EXPECT_EQ(m_hook.toastTexts(), QStringList{"Vector file merge is complete! Exiting"});
    // A single input merges to a byte-for-byte copy of itself.
    EXPECT_EQ(fileBytes(merged()), fileBytes(m_dir.filePath("a.vec")));
}

TEST_F(FallowinMerge, EarlierMergeAsAnInputKeepsItsRecords)
{
    write({"a.vec", 9, 3, {}});
    // An earlier output that is also selected as an input.
    write({"MergedVectorFile.vec", 9, 4, {}});
    const QString reference = m_dir.filePath("reference.bin");
    ASSERT_EQ(runFixtureScript({"merge", reference, m_dir.filePath("a.vec"), merged()}).exitCode, 0);
    CFallowinDlg dialog;
    merge(dialog, {"a.vec", "MergedVectorFile.vec"});
    EXPECT_EQ(m_hook.toastTexts(), QStringList{"Vector file merge is complete! Exiting"});
    // Its records appear after a.vec's records, in row order, rather than being lost when the new
    // output replaces it.
    EXPECT_EQ(fileBytes(merged()), fileBytes(reference));
}

TEST_F(FallowinMerge, FolderInTheOutputsPlaceFailsWithoutCompletion)
{
    write({"a.vec", 9, 3, {}});
    // A folder, with an entry inside it, sits where the output should go.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("MergedVectorFile.vec/keep"));
    CFallowinDlg dialog;
    dialog.show();
    merge(dialog, {"a.vec"});
    EXPECT_EQ(m_hook.toastTexts(), QStringList{"Cannot create merge file or the vector record size is > 10237"});
    EXPECT_TRUE(dialog.isVisible());
    // The folder and its contents are untouched.
    EXPECT_EQ(QDir(merged()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep"});
}

TEST_F(FallowinMerge, ShortFileIsListedWithZeroesAndRefusedWhenSelected)
{
    QFile tiny(m_dir.filePath("tiny.vec"));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    // Five bytes, under the 12-byte header.
    tiny.write("12345");
    tiny.close();
    const auto rows = fallowin::listVectorFiles(m_dir.path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].header, vectortools::VecFileHeader{});
    CFallowinDlg dialog;
    merge(dialog, {"tiny.vec"});
    // The zero header's vecsize of 0 is refused; the row counts as selected, so the
    // empty-selection check passes.
    EXPECT_EQ(m_hook.toastTexts(), QStringList{"No can do! The vector size must be at least 1."});
    // This test has no earlier output, so none may appear.
    EXPECT_FALSE(QFile::exists(merged()));
}

TEST_F(FallowinMerge, NamedPipeInTheFolderIsLeftOutWithoutBlocking)
{
    write({"a.vec", 4, 1, {}});
    // Opening a FIFO for reading would wait for a writer; the listing has to return without doing
    // so.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("pipe.vec")).constData(), 0600), 0);
    const auto rows = fallowin::listVectorFiles(m_dir.path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(QFileInfo(rows[0].path).fileName(), "a.vec");
}

TEST_F(FallowinMerge, WindowRowsToggleAppendSortAndEndAbove304)
{
    write({"b.vec", 4, 1, {}});
    write({"C.VEC", 4, 1, {}});
    write({"a.vec", 4, 1, {}});
    // The same bytes under another extension must not be listed.
    ASSERT_TRUE(QFile::copy(m_dir.filePath("a.vec"), m_dir.filePath("notes.txt")));
    CFallowinDlg dialog;
    dialog.show();
    m_hook.folderAnswers.push_back(m_dir.path());
    dialog.OnBrowseForDirectory();
    QStringList names;
    for (const auto& row : dialog.list()->rows())
        names << QFileInfo(row.path).fileName();
    // Sorted without regard to case, so C.VEC comes last.
    EXPECT_EQ(names, (QStringList{"a.vec", "b.vec", "C.VEC"}));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), m_dir.path());

    QPushButton* first = dialog.list()->selectButton(0);
    // The first button of a listing has the object name 1035.
    EXPECT_EQ(first->objectName(), "1035");
    first->click();
    EXPECT_EQ(dialog.list()->selectionImageId(0), 135);
    first->click();
    EXPECT_EQ(dialog.list()->selectionImageId(0), 134);
    // A double click acts as one click. It comes as the window system delivers it: press,
    // release, press, double click, release.
    const auto doubleClick = [](QWidget* widget) {
        const QPoint centre = widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
        QTest::mousePress(widget, Qt::LeftButton, {}, centre);
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(centre), widget->mapToGlobal(QPointF(centre)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the button, so its event filter swallows it as it would a real double
        // click.
        QApplication::sendEvent(widget, &second);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, centre);
    };
    // One double click turns 134 into 135, and the next turns it back.
    doubleClick(first);
    EXPECT_EQ(dialog.list()->selectionImageId(0), 135);
    doubleClick(first);
    EXPECT_EQ(dialog.list()->selectionImageId(0), 134);
    // The folder comes from "..." only.
    auto* folderEdit = dialog.findChild<QLineEdit*>("1002");
    EXPECT_TRUE(folderEdit->isReadOnly());
    // Typing into the read-only field leaves its text unchanged.
    QTest::keyClicks(folderEdit, "typed");
    EXPECT_EQ(folderEdit->text(), m_dir.path());

    QTemporaryDir second;
    ASSERT_TRUE(QFile::copy(m_dir.filePath("a.vec"), second.filePath("z.vec")));
    m_hook.folderAnswers.push_back(second.path());
    // The second folder is appended below the first, giving four rows.
    dialog.OnBrowseForDirectory();
    ASSERT_EQ(dialog.list()->rows().size(), 4u);
    EXPECT_EQ(dialog.list()->rows()[3].path, second.filePath("z.vec"));
    // The ids of the second batch restart at 1035, and the button receives the distinct object
    // name 1035-2.
    EXPECT_EQ(dialog.list()->selectButton(3)->objectName(), "1035-2");

    const QRect box = dialog.list()->geometry();
    EXPECT_EQ(box.top(), 78);
    EXPECT_EQ(box.left(), 10);
    // The box covers rows 78 through 303: 226 pixels, made of four 56-pixel rows plus 2 pixels of
    // border.
    EXPECT_EQ(box.bottom() + 1, 304);
    EXPECT_LT(box.bottom(), dialog.findChild<QPushButton*>("1000")->geometry().top());
    // Four whole rows show; the fifth row's button is hidden until the list scrolls.
    QTemporaryDir third;
    ASSERT_TRUE(QFile::copy(m_dir.filePath("a.vec"), third.filePath("y.vec")));
    m_hook.folderAnswers.push_back(third.path());
    dialog.OnBrowseForDirectory();
    EXPECT_TRUE(dialog.list()->selectButton(3)->isVisible());
    // In the 224-pixel viewport, row 3's top at 168 fits and row 4's top at 224 does not.
    EXPECT_FALSE(dialog.list()->selectButton(4)->isVisible());
}
