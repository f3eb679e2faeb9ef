// A run with the real Brix Vestrel built beside Brixtrain (and a fake Brix Quellar): the
// sample file lands in the output folder with one sample per planted object, as the
// independent .vec checker reads it.
#include "platform/Profile.h"
#include "platform/Threading.h"
#include "platform/testing/RecordingUiHook.h"
#include "tools/synth/Synth.h"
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

TEST(RealVestrelRun, TheSampleFileLandsInTheOutputFolder)
{
    platform::RecordingUiHook hook;
    platform::ProfileStore profile;
    profile.writeBinary("StatusListener", "Address", "127.0.0.1");
    profile.writeInt("StatusListener", "Port", 0);

    QTemporaryDir work;
    QDir(work.path()).mkpath("set");
    QDir(work.path()).mkpath("fake");
    synth::SynthOptions options;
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
    ASSERT_GT(objects, 8);
    ASSERT_TRUE(trainer_testing::placeFakeTool(work.filePath("fake"), "Brix Quellar", {"write trained\\r\\n", "exit 0"}));

    CBrixtrainDlg dlg;
    dlg.setToolFolders({work.filePath("fake"), QStringLiteral(VORANDEL_BIN_DIR)});
    dlg.OnResetDefaults();
    QWidget* project = dlg.findChild<QWidget*>("1025");
    project->findChild<QComboBox*>("1028")->setEditText("road");
    project->findChild<QComboBox*>("1030")->setEditText(QString::fromStdString(set.positiveListPath));
    project->findChild<QComboBox*>("1031")->setEditText(QString::fromStdString(set.negativeListPath));
    project->findChild<QComboBox*>("1037")->setEditText(work.filePath("out"));
    project->findChild<QLineEdit*>("1032")->setText("12");
    project->findChild<QLineEdit*>("1033")->setText("12");

    QPushButton* train = dlg.findChild<QPushButton*>("1002");
    QTest::mouseClick(train, Qt::LeftButton);
    QDeadlineTimer deadline(60000);
    platform::processEventsUntil([&] { return train->isEnabled() || deadline.hasExpired(); });
    ASSERT_TRUE(train->isEnabled());
    QStringList lines;
    for (int i = 0; i < dlg.processPage()->listBox()->count(); ++i)
        lines << dlg.processPage()->listBox()->item(i)->text();
    ASSERT_EQ(dlg.lastRunOutcome(), trainer::RunOutcome::Completed) << lines.join('\n').toStdString();

    const QString vec = work.filePath("out/positives.vec");
    QProcess checker;
    checker.start("python3", {QStringLiteral(VORANDEL_SOURCE_DIR "/vectortools/tests/vecfixture.py"), "check", vec,
                              "--vecsize", "144", "--count", QString::number(objects)});
    ASSERT_TRUE(checker.waitForFinished(30000));
    EXPECT_EQ(checker.exitCode(), 0) << checker.readAllStandardOutput().toStdString();

    const auto quellar = trainer_testing::fakeToolRecord(work.filePath("fake"), "Brix Quellar");
    const qsizetype vecAt = quellar.arguments.indexOf("-vec");
    ASSERT_GE(vecAt, 0);
    EXPECT_EQ(quellar.arguments.value(vecAt + 1), "positives.vec");
    EXPECT_EQ(quellar.arguments.value(quellar.arguments.indexOf("-numPos") + 1), QString::number(objects * 9 / 10));
    EXPECT_EQ(quellar.cwd, QDir(work.filePath("out")).canonicalPath());
}
