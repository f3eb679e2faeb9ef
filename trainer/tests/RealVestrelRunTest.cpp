// A run with the real Brix Vestrel built beside Brixtrain (and a fake Brix Quellar): the
// sample file lands in the output folder with one sample per planted object, as the
// independent .vec checker reads it.
#include "platform/Profile.h"
#include "platform/Threading.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "tools/synth/Synth.h"
#include "trainer/tests/RunTestSupport.h"
#include "trainer/tests/TrainerTestSupport.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The profile is written before the dialog is built, so the status listener binds on loopback at a
// free port rather than a fixed one.
TEST(RealVestrelRun, TheSampleFileLandsInTheOutputFolder)
{
    platform::RecordingUiHook hook;
    trainer_testing::listenOnLoopback();

    QTemporaryDir work;
    QDir(work.path()).mkpath("set");
    QDir(work.path()).mkpath("fake");
    synth::SynthOptions options;
    // A fixed seed makes the set, and so the object count, the same on every run.
    options.seed = 11;
    options.positives = 8;
    options.negatives = 3;
    options.positiveSize = cv::Size(64, 48);
    options.negativeSize = cv::Size(64, 48);
    options.minObjectWidth = 12;
    options.maxObjectWidth = 20;
    synth::SynthSet set;
    ASSERT_TRUE(synth::generateSet(work.filePath("set").toStdString(), options, set));
    long long objects = 0;
    for (const auto& placed : set.positives)
        objects += static_cast<long long>(placed.objects.size());
    // There must be more objects than the 8 positive images, so a file with one sample per image
    // would fail the checker's count.
    ASSERT_GT(objects, 8);
    // The fake Quellar prints one line and exits 0; its recorded arguments and folder are checked
    // at the end.
    ASSERT_TRUE(trainer_testing::placeFakeTool(work.filePath("fake"), "Brix Quellar", {"write trained\\r\\n", "exit 0"}));

    CBrixtrainDlg dlg;
    // The fake folder holds only Quellar, so Vestrel is taken from the build's binary folder.
    dlg.setToolFolders({work.filePath("fake"), QStringLiteral(VORANDEL_BIN_DIR)});
    // Defaults come first, so fillProject only overrides the project, the lists, the output folder
    // and the 12 by 12 sample size.
    dlg.OnResetDefaults();
    trainer_testing::fillProject(dlg, "road", QString::fromStdString(set.positiveListPath),
                                 QString::fromStdString(set.negativeListPath), work.filePath("out"), "12", "12");
    ASSERT_TRUE(trainer_testing::trainUntilTheRunEnds(dlg, std::chrono::minutes(1)));
    const QStringList lines = trainer_testing::processLines(dlg);
    ASSERT_EQ(dlg.lastRunOutcome(), trainer::RunOutcome::Completed) << lines.join('\n').toStdString();

    const QString vec = work.filePath("out/positives.vec");
    QProcess checker;
    // --vecsize 144 is the 12 by 12 sample size in pixels, and --count is the total of planted
    // objects.
    checker.start("python3", {QStringLiteral(VORANDEL_SOURCE_DIR "/formats/testing/vecfixture.py"), "check", vec,
                              "--vecsize", "144", "--count", QString::number(objects)});
    ASSERT_TRUE(checker.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))));
    EXPECT_EQ(checker.exitCode(), 0) << checker.readAllStandardOutput().toStdString();

    const auto quellar = trainer_testing::fakeToolRecord(work.filePath("fake"), "Brix Quellar");
    const qsizetype vecAt = quellar.arguments.indexOf("-vec");
    ASSERT_GE(vecAt, 0);
    EXPECT_EQ(quellar.arguments.value(vecAt + 1), "positives.vec");
    // numPos is nine tenths of the samples, truncated: 10 objects would give 9.
    EXPECT_EQ(quellar.arguments.value(quellar.arguments.indexOf("-numPos") + 1), QString::number(objects * 9 / 10));
    // The tool runs in the output folder, which is why -vec can be a bare file name.
    EXPECT_EQ(quellar.cwd, QDir(work.filePath("out")).canonicalPath());
}
