// Cascades Brix Quellar trains on real photos (Debian's opencv-doc samples as negatives) do on
// those photos exactly what OpenCV's detector does with them: the scan mining uses reports the
// windows detectMultiScale reports, and the acceptance ratio training printed for each stage
// is the detector's rate of reporting windows on the training negatives.
#include "TrainingFixture.h"

#include "tools/quellar/DetectorGrid.h"

#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <map>
#include <tuple>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

namespace {

// Training uses the first five as negatives; the last three are held out.
const char* const kPhotos[] = {"baboon.jpg", "fruits.jpg", "building.jpg", "home.jpg",
                               "messi5.jpg", "board.jpg",  "butterfly.jpg", "squirrel_cls.jpg"};
constexpr std::size_t kTrainingPhotos = 5;

std::string photoPath(const char* name)
{
    return std::string(VORANDEL_OPENCV_SAMPLES_DIR) + "/" + name;
}

struct TrainedCascade {
    std::string path;
    std::vector<double> ratios; // as printed, stage by stage
    CascadeModel model;
};

struct CascadeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
};

// The photos, and a cascade trained with the case's options on generated positives with the
// first photos as negatives. Each case trains once and checks both things on its cascade.
class TrainedOnRealPhotos : public ::testing::TestWithParam<CascadeCase> {
protected:
    void SetUp() override
    {
        std::string list;
        for (std::size_t i = 0; i < std::size(kPhotos); ++i) {
            const cv::Mat photo = cv::imread(photoPath(kPhotos[i]), cv::IMREAD_GRAYSCALE);
            ASSERT_FALSE(photo.empty()) << photoPath(kPhotos[i]) << " is missing: scripts/bootstrap installs Debian's opencv-doc";
            m_photos.push_back(photo);
            if (i < kTrainingPhotos)
                list += photoPath(kPhotos[i]) + "\n";
        }
        writeTextFile(m_folder.file("photos.txt"), list);
        synth::SynthOptions synthOptions;
        synthOptions.seed = 29;
        synthOptions.positives = 120;
        synthOptions.negatives = 1;
        synthOptions.minObjectWidth = 20;
        synthOptions.maxObjectWidth = 60;
        const TrainingSet set = makeTrainingSet(m_folder.path(), synthOptions, 20, 20, 2, 0.04);
        auto options = GetParam().options;
        options.insert(options.end(), {{"-w", "20"}, {"-h", "20"}, {"-numPos", std::to_string(set.samples * 9 / 10)},
                                       {"-numNeg", "300"}, {"-numStages", "8"}, {"-maxFalseAlarmRate", "0.4"},
                                       {"-minHitRate", "0.995"}, {"-acceptanceRatioBreakValue", "2e-3"},
                                       {"-numThreads", "2"}});
        const std::string data = m_folder.file("data");
        const RunOutput run = runQuellar(quellarArguments(data, set.vecPath, m_folder.file("photos.txt"), options));
        ASSERT_EQ(run.exitCode, 0) << (run.lines.empty() ? std::string() : run.lines.back());
        m_trained.path = data + "/cascade.xml";
        for (const std::string& line : run.lines)
            if (line.rfind("<ACCEPTANCERATIO>", 0) == 0)
                m_trained.ratios.push_back(std::stod(line.substr(17)));
        std::string error;
        ASSERT_TRUE(readCascade(m_trained.path, m_trained.model, error)) << error;
    }

    void expectTheWindowsOpenCvsDetectorReports();
    void expectEachPrintedRatioIsTheDetectorsRate();

    TempFolder m_folder;
    std::vector<cv::Mat> m_photos;
    TrainedCascade m_trained;
};

using RectCounts = std::map<std::tuple<int, int, int, int>, int>;

void addRect(RectCounts& counts, const cv::Rect& r)
{
    ++counts[{r.x, r.y, r.width, r.height}];
}

// Windows in both lists, counted as often as both have them.
std::size_t common(const RectCounts& a, const RectCounts& b)
{
    std::size_t both = 0;
    for (const auto& [rect, count] : a) {
        const auto it = b.find(rect);
        if (it != b.end())
            both += static_cast<std::size_t>(std::min(count, it->second));
    }
    return both;
}

} // namespace

// Training is the costly part, so one test per cascade checks both what the scan reports and
// what training printed.
void TrainedOnRealPhotos::expectTheWindowsOpenCvsDetectorReports()
{
    cv::CascadeClassifier detector;
    ASSERT_TRUE(detector.load(m_trained.path));
    std::size_t reportedInAll = 0;
    for (std::size_t i = 0; i < m_photos.size(); ++i) {
        // Flat patches on every other photo: windows refused before any stage do not make the
        // detector skip the next position.
        const cv::Mat image = i % 2 ? withFlatPatches(m_photos[i], static_cast<unsigned>(i), 4, cv::Size(80, 60)) : m_photos[i];
        std::vector<cv::Rect> rects;
        detector.detectMultiScale(image, rects, 1.1, 0);
        RectCounts theirs, ours;
        for (const cv::Rect& r : rects)
            addRect(theirs, r);
        const ImageScan scan = scanImage(m_trained.model, image);
        for (const ReportedWindow& w : scan.reported)
            addRect(ours, w.rect);
        const std::size_t both = common(theirs, ours);
        const std::string photo = kPhotos[i];
        RecordProperty(photo, std::to_string(rects.size()) + " by OpenCV, " + std::to_string(scan.reported.size()) +
                                  " by the scan, " + std::to_string(both) + " by both");
        EXPECT_GE(static_cast<double>(both), 0.999 * static_cast<double>(rects.size())) << photo;
        EXPECT_GE(static_cast<double>(both), 0.999 * static_cast<double>(scan.reported.size())) << photo;
        EXPECT_LE(std::abs(static_cast<double>(scan.reported.size()) - static_cast<double>(rects.size())),
                  0.005 * static_cast<double>(rects.size()))
            << photo;
        reportedInAll += rects.size();
    }
    EXPECT_GE(reportedInAll, 1000u) << "too few windows for the comparison to say much";
}

// The ratio printed at stage k is mined with the k - 1 stages before it; OpenCV runs those
// stages (the written cascade cut after them) over the training negatives.
void TrainedOnRealPhotos::expectEachPrintedRatioIsTheDetectorsRate()
{
    ASSERT_GE(m_trained.ratios.size(), 3u);
    const std::string text = readTextFile(m_trained.path);
    CascadeModel everything;
    everything.featureType = FeatureType::Lbp;
    everything.width = everything.height = 20;
    everything.lbpFeatures = {LbpFeature{0, 0, 1, 1}};
    everything.stages = {Stage{-1.f, {makeLbpStump(0, LbpSubset{}, 0.f, 0.f)}},
                         Stage{-1.f, {makeLbpStump(0, LbpSubset{}, 0.f, 0.f)}}};
    std::string error;
    ASSERT_TRUE(writeCascade(everything, m_folder.file("everything.xml"), error)) << error;
    cv::CascadeClassifier counter;
    ASSERT_TRUE(counter.load(m_folder.file("everything.xml")));
    std::size_t positions = 0;
    for (std::size_t i = 0; i < kTrainingPhotos; ++i) {
        std::vector<cv::Rect> all;
        counter.detectMultiScale(m_photos[i], all, 1.1, 0);
        positions += all.size();
    }
    for (std::size_t k = 2; k <= m_trained.ratios.size(); ++k) {
        const std::string cut = m_folder.file("cut.xml");
        writeTextFile(cut, cutAfterStage(text, static_cast<int>(k - 1)));
        cv::CascadeClassifier detector;
        ASSERT_TRUE(detector.load(cut));
        std::size_t reported = 0;
        for (std::size_t i = 0; i < kTrainingPhotos; ++i) {
            std::vector<cv::Rect> rects;
            detector.detectMultiScale(m_photos[i], rects, 1.1, 0);
            reported += rects.size();
        }
        const double rate = static_cast<double>(reported) / static_cast<double>(positions);
        const double printed = m_trained.ratios[k - 1];
        RecordProperty("stage" + std::to_string(k), std::to_string(printed) + " printed, " + std::to_string(rate) + " by OpenCV");
        ASSERT_GT(rate, 0.) << "stage " << k;
        EXPECT_LE(printed / rate, 1.5) << "stage " << k << ": printed " << printed << ", OpenCV " << rate;
        EXPECT_GE(printed / rate, 1. / 1.5) << "stage " << k << ": printed " << printed << ", OpenCV " << rate;
    }
}

TEST_P(TrainedOnRealPhotos, AgreeWithOpenCvsDetector)
{
    {
        SCOPED_TRACE("the windows reported on every photo");
        expectTheWindowsOpenCvsDetectorReports();
    }
    {
        SCOPED_TRACE("the ratio printed for each stage");
        expectEachPrintedRatioIsTheDetectorsRate();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cascades, TrainedOnRealPhotos,
    ::testing::Values(CascadeCase{"HaarBasicStumps", {{"-featureType", "HAAR"}, {"-mode", "BASIC"}}},
                      CascadeCase{"HaarAllTrees", {{"-featureType", "HAAR"}, {"-mode", "ALL"}, {"-maxDepth", "2"}}},
                      CascadeCase{"LbpStumps", {{"-featureType", "LBP"}}},
                      CascadeCase{"LbpTrees", {{"-featureType", "LBP"}, {"-maxDepth", "2"}}}),
    [](const auto& info) { return std::string(info.param.name); });
