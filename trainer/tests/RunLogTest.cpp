// The training log is the operator's record of a run: one that could not be written in full
// is said so in the list, never passed off as whole.
#include "trainer/core/TrainingLog.h"
#include "platform/testing/TestFiles.h"
#include "trainer/core/JobRun.h"
#include "trainer/tests/TrainerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace {

// Keeps only the listed lines and ignores the other callbacks, because these tests check the list
// text alone.
class CollectingSink : public trainer::RunSink {
public:
    void addLines(const QStringList& more) override { lines << more; }
    void activityBar(bool) override {}
    void stageText(const QString&) override {}
    void chartValue(double) override {}
    void stageBegin(qint64) override {}
    void stageEnd() override {}
    void stopRunTimer() override {}
    QStringList lines;
};

struct RunFixture {
    QTemporaryDir work;
    trainer::RunSnapshot snapshot;

    // Builds a one-image job in a temporary folder: a 32 by 32 image split into a dark and a
    // bright half, the two list files, and fake Vestrel and Quellar tools that each print a line
    // and exit 0.
    RunFixture()
    {
        QDir(work.path()).mkpath("tools");
        QDir(work.path()).mkpath("data");
        cv::Mat sharp(32, 32, CV_8UC3, cv::Scalar::all(20));
        sharp(cv::Rect(0, 0, 16, 32)).setTo(cv::Scalar::all(230));
        cv::imwrite(work.filePath("a.png").toStdString(), sharp);
        trainer_testing::writeFile(work.filePath("pos.txt"), "a.png,  1  0 0 32 32\n");
        trainer_testing::writeFile(work.filePath("neg.txt"), "/n/1.png\n");
        trainer_testing::placeFakeTool(work.filePath("tools"), "Brix Vestrel", {"write packed\\r\\n", "exit 0"});
        trainer_testing::placeFakeTool(work.filePath("tools"), "Brix Quellar", {"write trained\\r\\n", "exit 0"});
        snapshot.job = trainer::GetDefaultSettings();
        snapshot.job[trainer::JobField::ProjectName] = "logged";
        snapshot.job[trainer::JobField::PositiveList] = work.filePath("pos.txt");
        snapshot.job[trainer::JobField::NegativeList] = work.filePath("neg.txt");
        snapshot.job[trainer::JobField::OutputDirectory] = work.filePath("out");
        snapshot.dataFolder = work.filePath("data");
        snapshot.toolFolders = {work.filePath("tools")};
        snapshot.currentFolder = work.path();
        // A fixed start time lets logPath name the log file before the run creates it.
        snapshot.started = QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0));
    }
    QString logPath() const
    {
        // The first test shows runJob writes its log here: the data folder, with a name built from
        // the project and the start time.
        return QDir(snapshot.dataFolder).filePath(trainer::trainingLogFileName("logged", snapshot.started));
    }
};

} // namespace

TEST(RunLog, AWholeLogEndsWithTheCompletionLine)
{
    RunFixture f;
    CollectingSink sink;
    ASSERT_EQ(trainer::runJob(f.snapshot, sink, {}), trainer::RunOutcome::Completed);
    EXPECT_EQ(sink.lines.last(), trainer::kTrainingComplete);
    const QByteArray log = platform::testing::readFile(f.logPath());
    // Ending with the completion line and its newline shows the file was written through to its
    // end.
    EXPECT_TRUE(log.endsWith(trainer::kTrainingComplete.toUtf8() + "\n"));
}

TEST(RunLog, ALogThatCannotBeWrittenIsReportedAfterTheRun)
{
    // /dev/full is a Linux device; where it is missing, the test is skipped rather than failed.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    RunFixture f;
    // The log's name leads to a device that takes no bytes: every write fails as on a full disk.
    ASSERT_TRUE(QFile::link("/dev/full", f.logPath()));
    CollectingSink sink;
    const auto outcome = trainer::runJob(f.snapshot, sink, {});
    EXPECT_EQ(outcome, trainer::RunOutcome::Completed); // the tools themselves ran to their end
    ASSERT_GE(sink.lines.size(), 2);
    // The failure notice comes after the completion line, so it is the last line the operator
    // sees.
    EXPECT_EQ(sink.lines.at(sink.lines.size() - 2), trainer::kTrainingComplete);
    EXPECT_EQ(sink.lines.last(),
              QStringLiteral("No can do! The training log %1 could not be written in full.").arg(f.logPath()));
}
