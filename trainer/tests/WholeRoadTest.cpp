// The whole road with the real tools: a generated project, Train, Brix Vestrel packs the
// samples, Brix Quellar trains, and the cascade it leaves finds the planted pattern when
// OpenCV's own detector runs it.
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Threading.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "tools/synth/Synth.h"
#include "trainer/core/TrainingLog.h"
#include "trainer/tests/RunTestSupport.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

namespace {

// Tallies for detectOn: objects planted, objects matched by some detection, and all detections on
// those pictures.
struct Hits {
    int objects = 0;
    int found = 0;
    int onObjects = 0; // detections on the test pictures
};

// A detection covers an object when their overlap is at least half their union.
Hits detectOn(cv::CascadeClassifier& cascade, const std::vector<synth::PlacedImage>& pictures)
{
    Hits hits;
    for (const auto& picture : pictures) {
        const cv::Mat grey = cv::imread(picture.path, cv::IMREAD_GRAYSCALE);
        std::vector<cv::Rect> found;
        std::vector<int> levels;
        std::vector<double> weights;
        // Scale step 1.05 and at least 2 neighbours; the final true asks for reject levels and
        // weights, which are not used.
        cascade.detectMultiScale(grey, found, levels, weights, 1.05, 2, 0, cv::Size(), cv::Size(), true);
        hits.onObjects += static_cast<int>(found.size());
        // Each object is counted once: the first detection with enough overlap ends its search.
        // Example: a 24x24 object and a detection shifted 4 px give 480 / (576 + 576 - 480) =
        // 0.71, a hit.
        for (const cv::Rect& object : picture.objects) {
            ++hits.objects;
            for (const cv::Rect& r : found) {
                const double overlap = (r & object).area();
                if (overlap / (r.area() + object.area() - overlap) >= 0.5) {
                    ++hits.found;
                    break;
                }
            }
        }
    }
    return hits;
}

// Every detection on pictures without the pattern, for comparison with Hits::onObjects.
int detectionsOnBackgrounds(cv::CascadeClassifier& cascade, const std::vector<std::string>& pictures)
{
    int count = 0;
    for (const auto& path : pictures) {
        const cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
        std::vector<cv::Rect> found;
        std::vector<int> levels;
        std::vector<double> weights;
        cascade.detectMultiScale(grey, found, levels, weights, 1.05, 2, 0, cv::Size(), cv::Size(), true);
        count += static_cast<int>(found.size());
    }
    return count;
}

} // namespace

TEST(WholeRoad, TrainWithTheRealToolsLeavesACascadeThatFindsThePattern)
{
    const QString bin = QStringLiteral(VORANDEL_BIN_DIR);
    ASSERT_TRUE(QFile::exists(bin + "/Brix Vestrel"));
    ASSERT_TRUE(QFile::exists(bin + "/Brix Quellar"));

    platform::RecordingUiHook hook;
    trainer_testing::listenOnLoopback();

    QTemporaryDir work;
    QDir(work.path()).mkpath("set");
    QDir(work.path()).mkpath("fresh");
    synth::SynthOptions options;
    // Seed 7 for the training set; the fresh set below uses seed 99.
    options.seed = 7;
    options.positives = 150;
    options.negatives = 300;
    options.negativeSize = cv::Size(160, 120);
    options.minObjectWidth = 24;
    options.maxObjectWidth = 64;
    synth::SynthSet set;
    ASSERT_TRUE(synth::generateSet(work.filePath("set").toStdString(), options, set));
    // Marked as an operator would: twice per object, never pixel-exact.
    int objects = 0;
    const QString positiveList = work.filePath("set/marked.txt");
    {
        QFile list(positiveList);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // Two marks per object with 0.04 jitter; objects receives the count of marks written,
        // which later sets the expected sample count.
        list.write(QByteArray::fromStdString(synth::jitteredMarkList(set, options, 2, 0.04, objects)));
    }

    // Fresh pictures the cascade never saw: some with the pattern, some without.
    synth::SynthOptions freshOptions = options;
    freshOptions.seed = 99;
    // No positives: only background pictures and test pictures carrying the pattern.
    freshOptions.positives = 0;
    freshOptions.negatives = 20;
    freshOptions.tests = 20;
    freshOptions.testSize = cv::Size(320, 240);
    synth::SynthSet fresh;
    ASSERT_TRUE(synth::generateSet(work.filePath("fresh").toStdString(), freshOptions, fresh));

    CBrixtrainDlg dlg;
    dlg.setToolFolders({bin});
    // Defaults are reset first, so only the fields filled next differ from them.
    dlg.OnResetDefaults();
    // Sample width and height 16 x 16, which the vec check below expects as 256 values per sample.
    trainer_testing::fillProject(dlg, "road", positiveList, QString::fromStdString(set.negativeListPath),
                                 work.filePath("out"), "16", "16");
    QWidget* settings = dlg.findChild<QWidget*>("1027");
    settings->findChild<QLineEdit*>("1030")->setText(".5"); // maximum false alarm rate per stage
    // The run, with both real tools, must end within four minutes.
    ASSERT_TRUE(trainer_testing::trainUntilTheRunEnds(dlg, std::chrono::minutes(4))) << "the run did not end in time";
    const QStringList lines = trainer_testing::processLines(dlg);
    ASSERT_EQ(dlg.lastRunOutcome(), trainer::RunOutcome::Completed) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), trainer::kTrainingComplete);

    // The training log ends with the completion line.
    const QStringList logs = QDir(platform::productDataFolder()).entryList({"road *.txt"}, QDir::Files);
    // Exactly one log matching "road *.txt" may exist in the product data folder.
    ASSERT_EQ(logs.size(), 1);
    QFile log(QDir(platform::productDataFolder()).filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().trimmed().endsWith(trainer::kTrainingComplete.toUtf8()));

    // One 16 x 16 sample per mark, read by an independent reader.
    QProcess checker;
    checker.setProcessChannelMode(QProcess::MergedChannels);
    // An independent Python reader checks the vec file: 256 = 16 x 16 per sample and one sample
    // per mark.
    checker.start("python3", {QStringLiteral(VORANDEL_SOURCE_DIR "/formats/testing/vecfixture.py"), "check",
                              work.filePath("out/marked.vec"), "--vecsize", "256", "--count",
                              QString::number(objects)});
    ASSERT_TRUE(checker.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))));
    EXPECT_EQ(checker.exitCode(), 0) << checker.readAll().toStdString();

    // OpenCV loads the cascade; it has stages and finds the pattern on fresh pictures.
    const std::string cascadePath = work.filePath("out/cascade.xml").toStdString();
    cv::CascadeClassifier cascade;
    ASSERT_TRUE(cascade.load(cascadePath));
    cv::FileStorage storage(cascadePath, cv::FileStorage::READ);
    const cv::FileNode root = storage["cascade"];
    ASSERT_FALSE(root.empty());
    // A cascade with fewer than two stages fails here.
    EXPECT_GE(static_cast<int>(root["stageNum"]), 2);

    const Hits hits = detectOn(cascade, fresh.tests);
    ASSERT_GT(hits.objects, 0);
    // At least 70 percent found: with 20 objects, at least 14 must be matched.
    EXPECT_GE(hits.found * 10, hits.objects * 7) << hits.found << " of " << hits.objects << " found";
    const int onBackgrounds = detectionsOnBackgrounds(cascade, fresh.negatives);
    // Detections on plain backgrounds must be fewer than on the pictures with the pattern.
    EXPECT_LT(onBackgrounds, hits.onObjects) << onBackgrounds << " hits on backgrounds, " << hits.onObjects
                                             << " on pictures with the pattern";
}
