/*
 * Drives selector::OnOutputFile end to end against temporary folders and the CGetOutputDirectory
 * dialog it opens. A zero-delay timer armed before each call finds the modal dialog, queues the
 * folder as the RecordingUiHook's next picker answer and clicks the dialog's buttons, so the call
 * returns with no one at the keyboard. Each test then reads the written text file and the toasts
 * the hook recorded. Together they check the line format, replacement of an earlier file, refusals
 * made before any dialog, cancel, and failed saves that leave the older file intact.
 */
#include "platform/testing/FailingSaves.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/RecordingUiHook.h"
#include "selector/ui/CGetOutputDirectory.h"
#include "selector/ui/OutputFileCommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using selector::ImageRow;

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// Answers the folder dialog once it is up: picks `folder` with "..." and presses OK, or
// presses Cancel when `folder` is empty. Counts how often a dialog came up.
struct FolderDialogAnswer {
    // Receives the folder as the next picker answer, so the "..." click inside the dialog takes
    // it.
    platform::RecordingUiHook& hook;
    QString folder;
    // Stays 0 when the timer fires with no output-folder dialog up, which is how a refusal made
    // before the dialog shows.
    int dialogsSeen = 0;

    void arm()
    {
        // With zero delay the callback runs at the first event-loop pass, which is the dialog's
        // own modal loop when OnOutputFile opens it.
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<CGetOutputDirectory*>(QApplication::activeModalWidget());
            // The active modal widget may be absent or of another kind; only the output-folder
            // dialog is answered and counted.
            if (!dialog)
                return;
            ++dialogsSeen;
            if (folder.isEmpty()) {
                QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
                return;
            }
            // Queued before the "..." click so the picker has its answer ready; OK only becomes
            // enabled once a folder was picked.
            hook.folderAnswers.push_back(folder);
            QTest::mouseClick(dialog->findChild<QPushButton*>("1011"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
        });
    }
};

// Returns OnOutputFile's result, and when dialogsSeen is given, it receives how many output-folder
// dialogs the armed answer found.
bool runOutput(platform::RecordingUiHook& hook, const QString& folder, const QString& project,
               const std::vector<ImageRow>& rows, int* dialogsSeen = nullptr)
{
    FolderDialogAnswer answer{hook, folder};
    answer.arm();
    const bool written = selector::OnOutputFile(nullptr, project, rows);
    // If OnOutputFile refused before opening a dialog, the timer is still pending; running it here
    // lets it fire while `answer` still exists rather than later, inside some other call.
    QCoreApplication::processEvents(); // let an unused answer run out
    if (dialogsSeen)
        *dialogsSeen = answer.dialogsSeen;
    return written;
}

TEST(OutputFile, WritesTheRowsInListOrderAndReportsThePath)
{
    platform::RecordingUiHook hook;
    QTemporaryDir dir;
    const std::vector<ImageRow> rows = {
        {"C:\\img\\a.png", "1  10 20 30 40"},
        {"/img/b.png", ""},
        {"/img/b-10.png", " 1 10 20 30 40"},
        {QString::fromUtf8("/img/\xC3\xA9\xE6\x97\xA5.png"), "2  1 2 3 4  5 6 7 8"},
    };
    EXPECT_TRUE(runOutput(hook, dir.path(), "faces", rows));
    // The file is named after the project with .txt added, directly in the chosen folder.
    const QString path = dir.path() + "/faces.txt";
    // Each line is the path with backslashes turned into slashes, a comma and two spaces, then the
    // region text as given. So "C:\\img\\a.png" with "1  10 20 30 40" becomes "C:/img/a.png,  1
    // 10 20 30 40", an empty region still leaves the two spaces, and a leading space in the region
    // text is kept. The non-ASCII path comes out as the same UTF-8 bytes.
    EXPECT_EQ(readFile(path), QByteArray("C:/img/a.png,  1  10 20 30 40\n"
                                         "/img/b.png,  \n"
                                         "/img/b-10.png,   1 10 20 30 40\n"
                                         "/img/\xC3\xA9\xE6\x97\xA5.png,  2  1 2 3 4  5 6 7 8\n"));
    // A successful write gives exactly one toast naming the full path, shown for 4000 ms.
    ASSERT_EQ(hook.toasts.size(), 1u);
    EXPECT_EQ(hook.toasts[0].text, path + " has been created.");
    EXPECT_EQ(hook.toasts[0].durationMs, 4000);
}

TEST(OutputFile, SecondOutputReplacesTheFileAndEmptyListGivesEmptyFile)
{
    platform::RecordingUiHook hook;
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.txt";
    // Two rows first, then one: the second run must replace the file, not append to it or keep the
    // old tail.
    runOutput(hook, dir.path(), "p", {{"/a.png", ""}, {"/b.png", ""}});
    runOutput(hook, dir.path(), "p", {{"/c.png", ""}});
    EXPECT_EQ(readFile(path), "/c.png,  \n");
    // An empty list still writes a zero-byte file and still reports it as created.
    runOutput(hook, dir.path(), "p", {});
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(hook.toastTexts(), QStringList(3, path + " has been created."));
}

TEST(OutputFile, RefusalsOpenNoDialogAndWriteNothing)
{
    QTemporaryDir dir;
    // Every case is refused before the folder dialog opens. Bad project names give a 2000 ms
    // toast; a comma or line break in a path, or a line break in region text, gives a 4000 ms
    // toast that names the offending path.
    const struct {
        const char* project;
        std::vector<ImageRow> rows;
        QString toast;
        int ms;
    } cases[] = {
        {"", {{"/a.png", ""}}, "No can do! Need a project name.", 2000},
        {"a/b", {{"/a.png", ""}}, "No can do! A project name cannot contain / or \\.", 2000},
        {"a\\b", {{"/a.png", ""}}, "No can do! A project name cannot contain / or \\.", 2000},
        {"p", {{"/a.png", ""}, {"/x,y.png", ""}}, "No can do! A comma or line break in /x,y.png", 4000},
        {"p", {{"/a\nb.png", ""}}, "No can do! A comma or line break in /a\nb.png", 4000},
        {"p", {{"/a.png", "1  1 2 3 4\n/x.png,  1"}}, "No can do! Bad region text for /a.png", 4000},
    };
    for (const auto& c : cases) {
        platform::RecordingUiHook hook;
        // Starts at -1 so that a count never written back cannot pass as 0.
        int dialogs = -1;
        EXPECT_FALSE(runOutput(hook, dir.path(), c.project, c.rows, &dialogs)) << c.project;
        EXPECT_EQ(dialogs, 0) << c.project;
        ASSERT_EQ(hook.toasts.size(), 1u) << c.project;
        EXPECT_EQ(hook.toasts[0].text, c.toast);
        EXPECT_EQ(hook.toasts[0].durationMs, c.ms);
        // One folder serves every case, so it must still be empty after each refusal.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(OutputFile, CancelWritesNothing)
{
    platform::RecordingUiHook hook;
    QTemporaryDir dir;
    int dialogs = 0;
    // An empty folder makes the armed answer press Cancel.
    EXPECT_FALSE(runOutput(hook, "", "p", {{"/a.png", ""}}, &dialogs));
    // One dialog came up, yet cancelling gives no toast and writes nothing.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(hook.toasts.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(OutputFile, UnwritableFolderKeepsTheOldFile)
{
    platform::RecordingUiHook hook;
    QTemporaryDir dir;
    // A plain file named out stands where the folder should be, so out/p.txt cannot be created.
    const QString notAFolder = dir.path() + "/out";
    writeFile(notAFolder, "old bytes");
    EXPECT_FALSE(runOutput(hook, notAFolder, "p", {{"/a.png", ""}}));
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot write " + notAFolder + "/p.txt"}));
    // The blocking file itself is left as it was.
    EXPECT_EQ(readFile(notAFolder), "old bytes");
}

TEST(OutputFile, FailedSaveKeepsTheOldListWhole)
{
    using platform::testing::SaveStep;
    platform::RecordingUiHook hook;
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.txt";
    writeFile(path, "/old/a.png,  1  1 2 3 4\n/old/b.png,  \n");
    // Each step makes the save fail at a different point; the FailingSaves object lives for one
    // pass of the loop only.
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        hook.toasts.clear();
        platform::testing::FailingSaves failing(step, 20);
        EXPECT_FALSE(runOutput(hook, dir.path(), "p", {{"/a.png", "1  10 20 30 40"}, {"/b.png", ""}}));
        EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot write " + path})) << int(step);
        // The earlier two-line file must survive byte for byte whichever step failed.
        EXPECT_EQ(readFile(path), "/old/a.png,  1  1 2 3 4\n/old/b.png,  \n") << int(step);
        // Hidden files are listed too, so no extra file of any kind may be left beside p.txt.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"p.txt"}));
    }
}

// Exercises the folder dialog on its own: the edit is read-only and mirrors the picked folder, and
// OK stays disabled until a picker returns a folder.
TEST(CGetOutputDirectory, OkOnlyAfterAFolderWasChosen)
{
    platform::RecordingUiHook hook;
    CGetOutputDirectory dialog;
    EXPECT_EQ(dialog.windowTitle(), "Quorrel");
    auto* ok = dialog.findChild<QPushButton*>("1");
    auto* edit = dialog.findChild<QLineEdit*>("1010");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(ok->isEnabled());

    QTest::mouseClick(dialog.findChild<QPushButton*>("1011"), Qt::LeftButton); // picker cancelled
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dialog.folder().isEmpty());

    // The queued answer is what the next "..." click receives.
    hook.folderAnswers.push_back("/data/out");
    QTest::mouseClick(dialog.findChild<QPushButton*>("1011"), Qt::LeftButton);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.folder(), "/data/out");
    EXPECT_EQ(edit->text(), "/data/out");
}

} // namespace
