/*
 * Drives the trainer dialog end to end, using scripted fake tools in a temporary working folder.
 * Each fixture run sets up image lists and places the fake tools, points the status listener at a
 * free loopback port, opens the dialog and fills its pages, then presses Train and waits until
 * Train is enabled again. After that, it checks the list box, the single log file, the chart, and
 * the arguments, working folder and stdin state that each fake tool recorded. Other tests cover
 * refusals and tool failures, closing with Done or Enter during a run, the Process page's painting
 * and activity bar stepping, and the UDP status listener, whose messages are encrypted with the
 * test OpenSSL helper.
 */
#include "foundation/tests/OpenSslTool.h"
#include "platform/testing/TestFiles.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "trainer/core/ToolCommands.h"
#include "trainer/core/TrainingLog.h"
#include "trainer/tests/TrainerTestSupport.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"
#include "trainer/ui/StatusListener.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <csignal>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgcodecs.hpp>

using trainer::JobField;
using trainer::JobRecord;
using trainer_testing::placeFakeTool;
using trainer_testing::writeFile;
using platform::testing::waitUntil;

namespace {

cv::Mat checkerboard(int size)
{
    // The image is a grey background with lighter squares in a 4-pixel checker. The two sizes give
    // the positive list real image files of different dimensions.
    cv::Mat image(size, size, CV_8UC3, cv::Scalar::all(30));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x / 4 + y / 4) % 2)
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(230, 210, 190);
    return image;
}

// Fake Vestrel script. "Created 3 sam" and "ples" are written apart with a pause between them, so
// the list must show one joined line, "Done. Created 3 samples".
const QStringList kVestrelOk{"write Info file name: pos.txt\\r\\n", "write Done. Created 3 sam", "sleep 20",
                             "write ples\\r\\n", "exit 0"};
// Fake Quellar script. It splits "Training done" across a sleep in the same way, and reports one
// stage with acceptance ratio 0.0003, which the clean-run test expects as one chart point.
const QStringList kQuellarOk{"write PARAMETERS:\\r\\n<BEGIN>\\r\\n<STAGE>1\\r\\n",
                             "write Hit Rate  |  FA  |\\r\\n",
                             "write <ACCEPTANCERATIO>0.0003\\r\\n<END>\\r\\nTrai",
                             "sleep 20",
                             "write ning done\\r\\n",
                             "exit 0"};

class JobRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = QDir::currentPath();
        // The status listener that Train starts listens on loopback, on a free port.
        platform::ProfileStore profile;
        profile.writeBinary("StatusListener", "Address", "127.0.0.1");
        profile.writeInt("StatusListener", "Port", 0);
        // Relative paths on the pages are taken against the trainer's current folder.
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        QDir(work.path()).mkpath("lists/img");
        QDir(work.path()).mkpath("tools");
        ASSERT_TRUE(cv::imwrite(work.filePath("lists/img/a.png").toStdString(), checkerboard(40)));
        ASSERT_TRUE(cv::imwrite(work.filePath("lists/img/b.png").toStdString(), checkerboard(24)));
        // Three cases in one list: a.png declares two boxes, b.png has none, and gone.png declares
        // one box but does not exist. The last two lines produce `kCheckMessages`.
        ASSERT_TRUE(writeFile(work.filePath("lists/pos.txt"), "img/a.png,  2  0 0 16 16  16 16 16 16\n"
                                                              "img/b.png,  \n"
                                                              "img/gone.png,  1  0 0 5 5\n"));
        // neg.txt names three images that do not exist. Only this list file has to open; the clean
        // run passes 3 and 3 to the Quellar command line.
        ASSERT_TRUE(writeFile(work.filePath("lists/neg.txt"), "/n/1.png\n/n/2.png\n/n/3.png"));
        tools = work.filePath("tools");
        ASSERT_TRUE(placeFakeTool(tools, "Brix Vestrel", kVestrelOk));
        ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", kQuellarOk));
        open();
    }
    void TearDown() override
    {
        // The dialog is destroyed first, so any run it still owns ends while the working folder is
        // current.
        dlg.reset();
        QDir::setCurrent(previousFolder);
    }

    void open()
    {
        dlg = std::make_unique<CBrixtrainDlg>();
        // The fake tools are found only in the test's own tools folder.
        dlg->setToolFolders({tools});
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        setPages("proj", "lists/pos.txt", "lists/neg.txt", "out");
    }

    void setPages(const QString& name, const QString& positive, const QString& negative, const QString& output)
    {
        QWidget* project = dlg->findChild<QWidget*>("1025");
        project->findChild<QComboBox*>("1028")->setEditText(name);
        project->findChild<QComboBox*>("1030")->setEditText(positive);
        project->findChild<QComboBox*>("1031")->setEditText(negative);
        project->findChild<QComboBox*>("1037")->setEditText(output);
        // Defaults are reset after the project fields are filled and before the "1033" field is
        // set, so the "32" typed here is the value that survives.
        dlg->OnResetDefaults();
        project->findChild<QLineEdit*>("1033")->setText("32");
    }

    // Presses Train and waits, with events flowing, until Train works again.
    void train()
    {
        QPushButton* button = dlg->findChild<QPushButton*>("1002");
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // An enabled Train button is the sign that a run has ended, whether it completed, failed
        // or was refused. Events keep flowing while the test waits, for up to a minute.
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }, "the run ends (Train works again)", std::chrono::minutes(1)));
    }

    QStringList listLines() const
    {
        QStringList lines;
        QListWidget* list = dlg->processPage()->listBox();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    QStringList logFiles() const { return QDir(platform::productDataFolder()).entryList({"*.txt"}, QDir::Files); }

    QByteArray onlyLog() const
    {
        // Each test clears or removes logs beforehand, so exactly one `.txt` file is expected. The
        // join prints the names if there are more.
        const QStringList logs = logFiles();
        EXPECT_EQ(logs.size(), 1) << logs.join('|').toStdString();
        return logs.isEmpty() ? QByteArray() : platform::testing::readFile(QDir(platform::productDataFolder()).filePath(logs.front()));
    }

    // The job as the tools must get it: absolute paths, settings as on the pages.
    JobRecord absoluteJob() const
    {
        JobRecord job;
        dlg->projectPage()->GetProjectFields(job);
        dlg->settingsPage()->GetSettingsFields(job);
        // The pages hold relative paths. The tools must receive absolute ones under the working
        // folder, so the three path fields are replaced here.
        job[JobField::PositiveList] = work.filePath("lists/pos.txt");
        job[JobField::NegativeList] = work.filePath("lists/neg.txt");
        job[JobField::OutputDirectory] = work.filePath("out");
        return job;
    }

    QByteArray crlf(const QStringList& lines) const
    {
        QByteArray out;
        for (const QString& line : lines)
            out += line.toUtf8() + "\r\n";
        return out;
    }

    platform::RecordingUiHook hook;
    QTemporaryDir work;
    QString tools;
    QString previousFolder;
    std::unique_ptr<CBrixtrainDlg> dlg;
};

// The two lines the positive-list check writes for `pos.txt`: b.png has no boxes and gone.png is
// missing.
const QStringList kCheckMessages{"Image img/b.png Is Not Annotated", "Image img/gone.png Does Not Exist"};

} // namespace

TEST_F(JobRun, ACleanRunListsLogsChartsAndPassesTheArguments)
{
    train();
    // Exactly one toast, shown when the run starts.
    EXPECT_EQ(hook.toastTexts(), QStringList({"Brix Trainer is live!"}));
    EXPECT_EQ(dlg->lastRunOutcome(), trainer::RunOutcome::Completed);
    const QStringList vestrelLines{"Info file name: pos.txt", "Done. Created 3 samples"};
    QStringList expected{"Brix Trainer", "Brix Vestrel, Starting"};
    expected << kCheckMessages << vestrelLines << "Brix Quellar Begin Training" << "PARAMETERS:"
             << "Hit Rate  |  FA  |" << "Training done" << "Training Is Complete Complete, Exiting";
    EXPECT_EQ(listLines(), expected);

    JobRecord entered;
    dlg->projectPage()->GetProjectFields(entered);
    dlg->settingsPage()->GetSettingsFields(entered);
    // The log holds the header built from the fields as entered (relative paths), followed by the
    // same lines the list shows. Each line ends in CRLF except the closing line, which ends in a
    // bare "\n".
    const QByteArray log = crlf(trainer::trainingLogHeader(entered)) + crlf(kCheckMessages) + crlf(vestrelLines) +
                           crlf({"PARAMETERS:", trainer::kHitRateHeader, "Training done"}) +
                           "Training Is Complete Complete, Exiting\n";
    EXPECT_EQ(onlyLog(), log);
    EXPECT_TRUE(log.contains("Positive Image List lists/pos.txt\r\n")); // the header shows the fields as entered

    EXPECT_EQ(dlg->processPage()->stageText(), "  1  ");
    ASSERT_EQ(dlg->processPage()->chartPoints().size(), 1u);
    // The x of 38 is where the chart puts the first point; the second-run test shows the next one
    // landing 12 pixels to the right, at 50. The y for ratio 0.0003 is about 20.76.
    EXPECT_DOUBLE_EQ(dlg->processPage()->chartPoints()[0].x(), 38.0);
    EXPECT_NEAR(dlg->processPage()->chartPoints()[0].y(), 20.76, 0.01);
    EXPECT_FALSE(dlg->stageRunning());
    EXPECT_FALSE(dlg->runTimerActive());
    EXPECT_FALSE(dlg->processPage()->activityBarRunning());

    const JobRecord job = absoluteJob();
    const auto vestrel = trainer_testing::fakeToolRecord(tools, "Brix Vestrel");
    const auto quellar = trainer_testing::fakeToolRecord(tools, "Brix Quellar");
    // The command line is rebuilt from absolute paths, with 3 samples for Vestrel and 3 and 3 for
    // Quellar. The recorded arguments must match it exactly.
    EXPECT_EQ(vestrel.arguments, trainer::VestrelCommandLine(job, 3, "pos.vec").arguments);
    EXPECT_EQ(quellar.arguments, trainer::QuellarCommandLine(job, 3, 3, "pos.vec").arguments);
    EXPECT_TRUE(QFileInfo(work.filePath("out")).isDir());
    // Both tools run inside the output folder, which the run created. The comparison uses the
    // canonical path so that symbolic links in the temporary folder's path do not matter.
    EXPECT_EQ(vestrel.cwd, QDir(work.filePath("out")).canonicalPath());
    EXPECT_EQ(quellar.cwd, QDir(work.filePath("out")).canonicalPath());
    // "eof" means each tool's standard input reached end of file, so neither can wait on input
    // from the trainer.
    EXPECT_EQ(vestrel.stdinState, "eof");
    EXPECT_EQ(quellar.stdinState, "eof");
}

TEST_F(JobRun, LongPathsPickedInTheDialogsAreTrainedWhole)
{
    // Both lists and the output folder 200 characters long, picked with "...".
    const auto longPath = [&](const QString& folder, char fill) {
        // Each path is padded with one repeated letter to exactly 200 characters in total,
        // counting the folder and its slash.
        const QString base = folder + "/";
        return base + QString(200 - base.size(), QLatin1Char(fill));
    };
    const QString positives = longPath(work.filePath("lists"), 'p');
    const QString negatives = longPath(work.filePath("lists"), 'n');
    const QString output = longPath(work.path(), 'o');
    ASSERT_TRUE(QFile::copy(work.filePath("lists/pos.txt"), positives));
    ASSERT_TRUE(QFile::copy(work.filePath("lists/neg.txt"), negatives));
    QWidget* project = dlg->findChild<QWidget*>("1025");
    // Each queued answer is handed to the file or folder dialog opened by the next "..." click, so
    // answers and clicks must stay in this order.
    hook.fileAnswers.push_back(positives);
    QTest::mouseClick(project->findChild<QPushButton*>("1034"), Qt::LeftButton);
    hook.fileAnswers.push_back(negatives);
    QTest::mouseClick(project->findChild<QPushButton*>("1035"), Qt::LeftButton);
    hook.folderAnswers.push_back(output);
    QTest::mouseClick(project->findChild<QPushButton*>("1038"), Qt::LeftButton);

    train();
    EXPECT_EQ(dlg->lastRunOutcome(), trainer::RunOutcome::Completed);
    EXPECT_EQ(listLines().last(), "Training Is Complete Complete, Exiting");
    const auto vestrel = trainer_testing::fakeToolRecord(tools, "Brix Vestrel");
    const auto quellar = trainer_testing::fakeToolRecord(tools, "Brix Quellar");
    EXPECT_EQ(vestrel.cwd, QDir(output).canonicalPath());
    EXPECT_EQ(quellar.cwd, QDir(output).canonicalPath());
    EXPECT_TRUE(vestrel.arguments.contains(positives));
    EXPECT_TRUE(quellar.arguments.contains(negatives));
    EXPECT_TRUE(quellar.arguments.contains(output));
    // Nothing was made under a shortened name.
    EXPECT_EQ(QDir(work.path()).entryList({"o*"}, QDir::Dirs), QStringList({output.mid(work.path().size() + 1)}));
}

TEST_F(JobRun, FailuresEndTheRunAndSayWhy)
{
    const struct {
        const char* name;
        QStringList vestrel;
        QStringList quellar; // empty: no Quellar in the tool folder
        QString last;
        bool quellarStarts;
        bool timerStops;
    } cases[] = {
        {"vestrel exit 1", {"write v\\r\\n", "exit 1"}, kQuellarOk, "Brix Vestrel failed (exit code 1).", false, false},
        {"vestrel signal", {"signal 9"}, kQuellarOk, "Brix Vestrel failed (ended by signal 9).", false, false},
        {"quellar error", kVestrelOk, {"write before\\r\\n<ERROR>\\r\\nhidden 1\\r\\nhidden 2\\r\\n", "exit 0"},
         "Brix Quellar failed (error reported).", true, true},
        {"quellar exit 2", kVestrelOk, {"write q\\r\\n", "exit 2"}, "Brix Quellar failed (exit code 2).", true, true},
        {"quellar signal", kVestrelOk, {"write q\\r\\n", "signal 9"}, "Brix Quellar failed (ended by signal 9).",
         true, true},
        {"quellar missing", kVestrelOk, {}, "No can do! Cannot start Brix Quellar (not found).", false, false},
    };
    // Each case clears the product data folder and Quellar's record. This way `onlyLog` and
    // `.exists` reflect only this case's run.
    for (const auto& c : cases) {
        QDir(platform::productDataFolder()).removeRecursively();
        QFile::remove(QDir(tools).filePath("Brix Quellar.record"));
        ASSERT_TRUE(placeFakeTool(tools, "Brix Vestrel", c.vestrel));
        // An empty Quellar script means the tool file is deleted, which produces the "not found"
        // message.
        if (c.quellar.isEmpty())
            QFile::remove(QDir(tools).filePath("Brix Quellar"));
        else
            ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", c.quellar));
        dlg->processPage()->listBox()->clear();
        train();
        const QStringList lines = listLines();
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines.last(), c.last) << c.name;
        EXPECT_FALSE(lines.contains("Training Is Complete Complete, Exiting")) << c.name;
        EXPECT_EQ(dlg->lastRunOutcome(), trainer::RunOutcome::Failed) << c.name;
        // Quellar should have started only in the cases where Vestrel succeeded and the Quellar
        // tool file is present.
        EXPECT_EQ(trainer_testing::fakeToolRecord(tools, "Brix Quellar").exists, c.quellarStarts) << c.name;
        EXPECT_EQ(dlg->runTimerActive(), !c.timerStops) << c.name;
        EXPECT_FALSE(dlg->processPage()->activityBarRunning()) << c.name;
        const QByteArray log = onlyLog();
        EXPECT_TRUE(log.endsWith(c.last.toUtf8() + "\r\n")) << c.name;
        // In the "quellar error" case, lines after `<ERROR>` must reach neither the log nor the
        // list.
        EXPECT_FALSE(log.contains("hidden")) << c.name;
        EXPECT_FALSE(lines.join('|').contains("hidden")) << c.name;
    }
}

TEST_F(JobRun, RefusalsAndStopsBeforeTheTools)
{
    // With Vestrel removed, a case that passes every page check ends in "Cannot start Brix
    // Vestrel". This marks where the tools would begin.
    QFile::remove(QDir(tools).filePath("Brix Vestrel"));
    ASSERT_TRUE(writeFile(work.filePath("a file"), "x"));
    const struct {
        const char* name;
        QString project, positive, negative, output;
        QString line;
        bool logged;
    } cases[] = {
        {"no name", "", "lists/pos.txt", "lists/neg.txt", "out", "No can do! Needs a project name.", false},
        {"slash", "a/b", "lists/pos.txt", "lists/neg.txt", "out", "No can do! A project name cannot contain / or \\.",
         false},
        {"no positive", "p", "", "lists/neg.txt", "out", "No can do! Needs a positive image file.", false},
        {"no negative", "p", "lists/pos.txt", "", "out", "No can do! Needs a negative image file.", false},
        {"no output", "p", "lists/pos.txt", "lists/neg.txt", "", "No can do! Needs a directory for the cascade.",
         false},
        {"output is a file", "p", "lists/pos.txt", "lists/neg.txt", "a file",
         "No can do! Cannot create the output directory " + work.filePath("a file") + ".", true},
        {"positive missing", "p", "lists/none.txt", "lists/neg.txt", "out",
         "No can do! Cannot open the positive image file " + work.filePath("lists/none.txt") + ".", true},
        {"negative missing", "p", "lists/pos.txt", "lists/none.txt", "out",
         "No can do! Cannot open the negative image file " + work.filePath("lists/none.txt") + ".", true},
        {"negative is a folder", "p", "lists/pos.txt", "lists/img", "out",
         "No can do! Cannot open the negative image file " + work.filePath("lists/img") + ".", true},
        {"vestrel missing", "p", "lists/pos.txt", "lists/neg.txt", "out",
         "No can do! Cannot start Brix Vestrel (not found).", true},
    };
    for (const auto& c : cases) {
        QDir(platform::productDataFolder()).removeRecursively();
        setPages(c.project, c.positive, c.negative, c.output);
        dlg->processPage()->listBox()->clear();
        train();
        ASSERT_FALSE(listLines().isEmpty()) << c.name;
        EXPECT_EQ(listLines().last(), c.line) << c.name;
        // Checks on empty or malformed fields refuse the run and write no log. Checks that touch
        // the file system fail the run and write one log, ending with the same line.
        EXPECT_EQ(dlg->lastRunOutcome(),
                  c.logged ? trainer::RunOutcome::Failed : trainer::RunOutcome::Refused)
            << c.name;
        EXPECT_EQ(logFiles().size(), c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            EXPECT_TRUE(onlyLog().endsWith(c.line.toUtf8() + "\r\n")) << c.name;
        }
    }
    // Trying to use "a file" as the output folder must leave its contents as they were.
    EXPECT_EQ(platform::testing::readFile(work.filePath("a file")), "x");
}

TEST_F(JobRun, ANamedPipeAsTheNegativeListEndsTheRunAndDoneCloses)
{
    const QString pipe = work.filePath("lists/pipe.txt");
    // A FIFO with no writer stands in for the negative list. The run must end with a refusal line,
    // and Vestrel must never start.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    setPages("proj", "lists/pos.txt", "lists/pipe.txt", "out");
    train();
    EXPECT_EQ(listLines().last(), "No can do! Cannot open the negative image file " + pipe + ".");
    EXPECT_EQ(dlg->lastRunOutcome(), trainer::RunOutcome::Failed);
    EXPECT_FALSE(trainer_testing::fakeToolRecord(tools, "Brix Vestrel").exists);

    // Done with no run active closes at once and asks nothing.
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(hook.messages.empty()); // no run left to ask about
}

TEST_F(JobRun, ASecondTrainPassesTheSameValuesAgain)
{
    train();
    const auto first = trainer_testing::fakeToolRecord(tools, "Brix Quellar");
    // The first run's log is deleted and Quellar's record removed, so the checks below see only
    // the second run.
    const QString log = QDir(platform::productDataFolder()).filePath(logFiles().value(0));
    ASSERT_TRUE(QFile::remove(log));
    QFile::remove(QDir(tools).filePath("Brix Quellar.record"));
    train();
    const auto second = trainer_testing::fakeToolRecord(tools, "Brix Quellar");
    ASSERT_TRUE(second.exists);
    EXPECT_EQ(second.arguments, first.arguments);
    EXPECT_TRUE(platform::testing::readFile(QDir(platform::productDataFolder()).filePath(logFiles().value(0)))
                    .endsWith("Training Is Complete Complete, Exiting\n"));
    // The chart is not cleared between runs. The second point is drawn 12 pixels right of the
    // first, at 50.
    EXPECT_EQ(dlg->processPage()->chartPoints().size(), 2u); // the chart goes on to the right
    EXPECT_DOUBLE_EQ(dlg->processPage()->chartPoints()[1].x(), 50.0);
}

TEST_F(JobRun, AFloodOfLinesArrivesWholeAndInOrder)
{
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"flood 20000", "exit 0"}));
    train();
    const QStringList lines = listLines();
    const qsizetype first = lines.indexOf("flood line 1");
    ASSERT_GE(first, 0);
    ASSERT_EQ(lines.size(), first + 20000 + 1);
    for (int k = 0; k < 20000; k += 997)
        ASSERT_EQ(lines[first + k], QString("flood line %1").arg(k + 1));
    EXPECT_EQ(lines.last(), "Training Is Complete Complete, Exiting");
}

TEST_F(JobRun, DoneDuringARunAsksAndStopsTheTool)
{
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"write <BEGIN>\\r\\n", "sleep 30000", "exit 0"}));
    QPushButton* button = dlg->findChild<QPushButton*>("1002");
    QTest::mouseClick(button, Qt::LeftButton);
    VORANDEL_WAIT_UNTIL(dlg->stageRunning());

    // No: nothing happens.
    hook.messageAnswers.push_back(QMessageBox::No);
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].text, "Training is under way. Stop it and close?");
    EXPECT_EQ(hook.messages[0].title, "Brix Trainer");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->runActive());

    // Yes: the tool is stopped, the thread joined and the window closed.
    const qint64 pid = trainer_testing::fakeToolRecord(tools, "Brix Quellar").pid;
    ASSERT_GT(pid, 0);
    hook.messageAnswers.push_back(QMessageBox::Yes);
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->runActive());
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1); // the tool is gone
    // Exit by signal 15 (SIGTERM) shows that the tool was stopped rather than left to finish its
    // 30-second sleep.
    EXPECT_EQ(listLines().last(), "Brix Quellar failed (ended by signal 15).");
}

TEST_F(JobRun, ASecondDoneWhileTheRunStopsChangesNothing)
{
    // The tool takes a moment to go after TERM; meanwhile the operator presses Done again.
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"termdelay 300", "write <BEGIN>\\r\\n", "sleep 30000", "exit 0"}));
    QTest::mouseClick(dlg->findChild<QPushButton*>("1002"), Qt::LeftButton);
    VORANDEL_WAIT_UNTIL(dlg->stageRunning());

    // Two Yes answers are queued, but only one question may be asked. The second answer stays
    // unused if the second press is ignored.
    hook.messageAnswers.push_back(QMessageBox::Yes);
    hook.messageAnswers.push_back(QMessageBox::Yes);
    QPushButton* done = dlg->findChild<QPushButton*>("2");
    // The second press comes with the first events the first one lets through while it waits.
    bool secondDuringTheStop = false;
    // A zero-delay timer runs once the first press starts letting events through while it waits
    // for the tool. It records that the window is still visible and the run still active, then
    // presses Done again.
    QTimer::singleShot(0, done, [&, done] {
        secondDuringTheStop = dlg->isVisible() && dlg->runActive();
        QTest::mouseClick(done, Qt::LeftButton);
    });
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(secondDuringTheStop);
    EXPECT_EQ(hook.messages.size(), 1u);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->runActive());
    EXPECT_EQ(listLines().last(), "Brix Quellar failed (ended by signal 15).");
}

TEST_F(JobRun, EnterDuringARunAsksBeforeItEndsTheTool)
{
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"write <BEGIN>\\r\\n", "sleep 30000", "exit 0"}));
    QTest::mouseClick(dlg->findChild<QPushButton*>("1002"), Qt::LeftButton);
    VORANDEL_WAIT_UNTIL(dlg->stageRunning());

    // Enter in a field of the Project page: answered No, the run goes on.
    QWidget* nameField = dlg->findChild<QWidget*>("1025")->findChild<QComboBox*>("1028")->lineEdit();
    hook.messageAnswers.push_back(QMessageBox::No);
    // Return in a Project page field goes to the dialog's default handling and raises the same
    // question as Done.
    QTest::keyClick(nameField, Qt::Key_Return);
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].text, "Training is under way. Stop it and close?");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->runActive());

    hook.messageAnswers.push_back(QMessageBox::Yes);
    // After Yes, the dialog is accepted, not rejected, and the run has ended.
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_EQ(hook.messages.size(), 2u);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->runActive());
}

TEST_F(JobRun, NoAnswerLetsTheRunGoOn)
{
    // The 300 ms sleep keeps Quellar running long enough for Done to ask. After No, the run
    // finishes on its own and completes.
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"write <BEGIN>\\r\\n", "sleep 300", "exit 0"}));
    hook.messageAnswers.push_back(QMessageBox::No);
    QTest::mouseClick(dlg->findChild<QPushButton*>("1002"), Qt::LeftButton);
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    VORANDEL_WAIT_UNTIL(!dlg->runActive());
    EXPECT_EQ(dlg->lastRunOutcome(), trainer::RunOutcome::Completed);
    // With no run, Done closes at once.
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(hook.messages.size(), 1u);
}

// The trainer's window shown with its Process page in front.
class ProcessPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, platform::testing::scaledMs(platform::testing::kDefaultWait)));
        // Tab index 1 is the Process page. Painting checks below read from this page's own grab.
        dlg.tabs()->setCurrentIndex(1);
        page = dlg.processPage();
    }
    platform::RecordingUiHook hook;
    CBrixtrainDlg dlg;
    CProcess* page = nullptr;
};

TEST_F(ProcessPage, ChartPointsArePaintedAndKept)
{
    page->AddChartValue(0.0003);
    const QColor point = QColor::fromRgb(0x8C, 0x47, 0x96);
    // (38, 20) is the pixel for the point of ratio 0.0003, as in the clean run. It must be painted
    // in the point colour.
    EXPECT_EQ(page->grab().toImage().pixelColor(38, 20), point);
    dlg.tabs()->setCurrentIndex(0);
    dlg.tabs()->setCurrentIndex(1);
    // The point must survive the page being hidden and shown again. A pixel further right must not
    // take the point colour.
    EXPECT_EQ(page->grab().toImage().pixelColor(38, 20), point);
    EXPECT_NE(page->grab().toImage().pixelColor(60, 20), point);
}

TEST_F(ProcessPage, TheActivityBarShowsOnlyOnceARunsTimerMovesIt)
{
    const auto barPixelShown = [&] {
        const QImage image = page->grab().toImage();
        const int x = page->activityBar().x + 30; // the middle of the bar, where it is darkest
        // A bar pixel is detected where row 48 differs from row 40 at the middle of the bar,
        // meaning the bar has been painted there.
        return image.pixelColor(x, 48) != image.pixelColor(x, 40);
    };
    EXPECT_FALSE(barPixelShown());
    page->StartActivityBar();
    // The start position is 322 (see the sweep test), so passing 330 shows that the timer has
    // stepped the bar at least nine times.
    const auto moved = waitUntil([&] { return page->activityBar().x > 330; }, "the bar moves past 330");
    page->StopActivityBar();
    ASSERT_TRUE(moved);
    // After the bar stops, it stays painted at its last position.
    EXPECT_TRUE(barPixelShown()); // and it stays where it stood
}

TEST(ActivityBarSteps, ActivityBarSweeps)
{
    trainer::ActivityBarState s;
    std::vector<int> xs;
    for (int i = 0; i < 200; ++i) {
        xs.push_back(s.x);
        s = trainer::stepActivityBar(s);
    }
    // Up from 322 to 420 one pixel a tick, one tick at 420, down to 322, one tick there.
    for (int i = 0; i <= 98; ++i)
        ASSERT_EQ(xs[i], 322 + i) << i;
    // The 98 steps up occupy indices 0 to 98, and index 99 holds 420 a second time. From index 100
    // the bar goes down one pixel a tick, reaching 322 at index 197.
    EXPECT_EQ(xs[99], 420);
    for (int i = 1; i <= 98; ++i)
        ASSERT_EQ(xs[99 + i], 420 - i) << i;
    EXPECT_EQ(xs[197], 322);
    // 322 is held at indices 197 and 198, and the bar climbs again at index 199. One full cycle is
    // therefore 198 ticks.
    EXPECT_EQ(xs[198], 322);
    EXPECT_EQ(xs[199], 323);
}

TEST_F(JobRun, TheListenerEndsOnItsCodeWhileTheRunGoesOn)
{
    // The three datagrams are encrypted with the same key the listener uses. Each plaintext is
    // NUL-terminated. Texts starting with "A" are shown without that letter, and "e" ends the
    // listener.
    const QByteArray key = "qomrwpxnebvalzic";
    const QByteArray stage = *testing_openssl::run(key, QByteArray("AStage 3 done") + '\0', false);
    const QByteArray end = *testing_openssl::run(key, QByteArray("e") + '\0', false);
    const QByteArray late = *testing_openssl::run(key, QByteArray("Alate") + '\0', false);
    ASSERT_TRUE(placeFakeTool(tools, "Brix Quellar", {"write <BEGIN>\\r\\n", "sleep 30000", "exit 0"}));
    QTest::mouseClick(dlg->findChild<QPushButton*>("1002"), Qt::LeftButton);
    CStatusListener* listener = dlg->statusListener();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->isListening());
    // The port is read while the listener is bound, so later sends reach the same port after the
    // listener stops.
    const quint16 port = listener->port();
    VORANDEL_WAIT_UNTIL(dlg->stageRunning());
    ASSERT_TRUE(dlg->processPage()->activityBarRunning());

    QUdpSocket sender;
    sender.writeDatagram(stage, QHostAddress::LocalHost, port);
    sender.writeDatagram(end, QHostAddress::LocalHost, port);
    VORANDEL_WAIT_UNTIL(listLines().contains("Terminating Training Thread"));
    const QStringList lines = listLines();
    ASSERT_GE(lines.size(), 3);
    // The end message adds an empty line and "Terminating Training Thread". It also stops the
    // activity bar and the listener, but not the run, so Train stays disabled.
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"Stage 3 done", "", "Terminating Training Thread"}));
    EXPECT_FALSE(dlg->processPage()->activityBarRunning());
    EXPECT_FALSE(listener->isListening());
    EXPECT_TRUE(dlg->runActive()); // the run goes on
    EXPECT_FALSE(dlg->findChild<QPushButton*>("1002")->isEnabled());

    // Nothing listens any more: the port is free again, and what is sent there reaches only
    // the test's own socket.
    sender.writeDatagram(late, QHostAddress::LocalHost, port);
    QUdpSocket probe;
    // An exclusive bind succeeds only if the listener's socket has closed. The datagram sent after
    // the bind then reaches only this probe.
    EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress)) << "the port is still taken";
    sender.writeDatagram(late, QHostAddress::LocalHost, port);
    VORANDEL_WAIT_UNTIL(probe.hasPendingDatagrams());
    EXPECT_FALSE(listLines().contains("late"));
    EXPECT_TRUE(dlg->runActive());

    hook.messageAnswers.push_back(QMessageBox::Yes);
    // Yes to the Done question stops the still-running Quellar, so the run ends before the fixture
    // tears down.
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_FALSE(dlg->runActive());
}

TEST_F(JobRun, ASecondTrainKeepsTheFirstListener)
{
    train();
    CStatusListener* first = dlg->statusListener();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isListening());
    train();
    // A second Train reuses the listener object rather than adding one. It must still be the
    // dialog's only listener and must keep receiving on its original port.
    EXPECT_EQ(dlg->statusListener(), first);
    EXPECT_EQ(dlg->findChildren<CStatusListener*>().size(), 1);
    QUdpSocket sender;
    sender.writeDatagram(*testing_openssl::run("qomrwpxnebvalzic", QByteArray("Astill here") + '\0', false),
                         QHostAddress::LocalHost, first->port());
    VORANDEL_WAIT_UNTIL(listLines().contains("still here"));
}
