// The windows OpenCV's detector visits and reports, against the detector itself, and negative
// mining on them: every position once, an unskewed rate, the break value, the same windows
// for the same seed whatever the thread count.
#include "TestImages.h"

#include "tools/quellar/DetectorGrid.h"
#include "tools/quellar/NegativeMiner.h"

#include "formats/cascade/CascadeXmlWriter.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <set>
#include <tuple>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

namespace {

// The rectangles in a fixed order, for comparing lists that may come in any order.
using RectCounts = std::vector<std::tuple<int, int, int, int>>;

RectCounts countRects(const std::vector<cv::Rect>& rects)
{
    RectCounts sorted;
    sorted.reserve(rects.size());
    for (const cv::Rect& r : rects)
        sorted.emplace_back(r.x, r.y, r.width, r.height);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::vector<cv::Rect> openCvReports(const CascadeModel& model, const cv::Mat& image)
{
    TempFolder folder;
    std::string error;
    EXPECT_TRUE(writeCascade(model, folder.file("cascade.xml"), error)) << error;
    cv::CascadeClassifier detector;
    EXPECT_TRUE(detector.load(folder.file("cascade.xml")));
    std::vector<cv::Rect> rects;
    detector.detectMultiScale(image, rects, 1.1, 0);
    return rects;
}

std::vector<cv::Rect> ourReports(const CascadeModel& model, const cv::Mat& image)
{
    std::vector<cv::Rect> rects;
    for (const ReportedWindow& w : scanImage(model, image).reported)
        rects.push_back(w.rect);
    return rects;
}

// Two stages that accept every window: the detector then reports every position it visits.
CascadeModel acceptEverything(cv::Size window)
{
    CascadeModel model;
    model.featureType = FeatureType::Lbp;
    model.width = window.width;
    model.height = window.height;
    model.lbpFeatures = {LbpFeature{0, 0, 1, 1}};
    model.stages = {Stage{-1.f, {makeLbpStump(0, LbpSubset{}, 0.f, 0.f)}},
                    Stage{-1.f, {makeLbpStump(0, LbpSubset{}, 0.f, 0.f)}}};
    return model;
}

struct GridCase {
    const char* name;
    cv::Size image;
    cv::Size window;
};

class DetectorGridPositions : public ::testing::TestWithParam<GridCase> {};

} // namespace

// Levels 1.1 apart with float scales, 2-pixel steps up to scale 2, rows cut where the
// detector's bands fall short (100 x 30 and 100 x 60 lose their last row, 24 x 26 its second),
// and windows at the right and bottom edges reported cut to the image.
TEST_P(DetectorGridPositions, AreThePositionsOpenCvVisits)
{
    const GridCase c = GetParam();
    const CascadeModel all = acceptEverything(c.window);
    const cv::Mat image = texturedImage(c.image.width, c.image.height, 7);
    const std::vector<cv::Rect> theirs = openCvReports(all, image);
    const ImageScan ours = scanImage(all, image);
    EXPECT_EQ(ours.positions, theirs.size());
    EXPECT_EQ(countRects(ourReports(all, image)), countRects(theirs));
    std::uint64_t positions = 0;
    for (const GridLevel& level : detectorGrid(c.image, c.window))
        positions += level.positions();
    EXPECT_EQ(positions, ours.positions);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DetectorGridPositions,
    ::testing::Values(GridCase{"WindowSized", {24, 24}, {24, 24}}, GridCase{"OneBandShort", {24, 26}, {24, 24}},
                      GridCase{"LastRowLost", {100, 30}, {24, 24}}, GridCase{"LastRowLostToo", {100, 60}, {24, 24}},
                      GridCase{"Tall", {202, 256}, {24, 24}}, GridCase{"Wide", {700, 25}, {24, 24}},
                      GridCase{"Camera", {640, 480}, {24, 24}}, GridCase{"OddSizes", {487, 331}, {24, 24}},
                      GridCase{"OblongWindow", {320, 240}, {20, 30}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

namespace {

// A 42 x 24 image holds ten 24 x 24 windows in one row, 2 pixels apart. Window k's 3 x 3 LBP
// corner has the centre at 0 (code 255: the first stage passes) or 255 (code 0: it fails).
cv::Mat firstStageRow(const std::vector<bool>& passes)
{
    cv::Mat image(24, 42, CV_8UC1, cv::Scalar(128));
    for (std::size_t k = 0; k < passes.size(); ++k)
        image.at<std::uint8_t>(1, static_cast<int>(2 * k + 1)) = passes[k] ? 0 : 255;
    return image;
}

CascadeModel firstStageOnCode255()
{
    CascadeModel model = acceptEverything(cv::Size(24, 24));
    LbpSubset code255{};
    subsetAdd(code255, 255);
    model.stages[0] = Stage{0.f, {makeLbpStump(0, code255, 1.f, -1.f)}};
    return model;
}

} // namespace

// After a window that fails the first stage the detector skips the next position of the row.
TEST(LevelScan, SkipsThePositionAfterAFirstStageFailureAsTheDetectorDoes)
{
    // Fail, fail, fail, pass, fail, pass, pass, fail, fail, pass: the visited windows are
    // 0, 2, 4, 6, 7 and 9, so 3 and 5 are never seen and only 6 and 9 are reported.
    const cv::Mat image = firstStageRow({false, false, false, true, false, true, true, false, false, true});
    const CascadeModel model = firstStageOnCode255();
    const std::vector<cv::Rect> expected = {cv::Rect(12, 0, 24, 24), cv::Rect(18, 0, 24, 24)};
    EXPECT_EQ(countRects(openCvReports(model, image)), countRects(expected));
    EXPECT_EQ(countRects(ourReports(model, image)), countRects(expected));
    const std::vector<GridLevel> grid = detectorGrid(image.size(), cv::Size(24, 24));
    ASSERT_EQ(grid.size(), 1u);
    ASSERT_EQ(grid[0].columns, 10);
    const LevelScan scan(model, image, grid[0]);
    EXPECT_FALSE(scan.reported(3, 0));
    EXPECT_FALSE(scan.reported(5, 0));
    EXPECT_TRUE(scan.reported(6, 0));
    EXPECT_TRUE(scan.reported(9, 0));
}

namespace {

struct MinerFixture {
    TempFolder folder;
    NegativeImages images;
    explicit MinerFixture(const std::vector<cv::Mat>& pictures, cv::Size window = cv::Size(12, 12))
    {
        std::string list;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string path = folder.file("n" + std::to_string(i) + ".png");
            cv::imwrite(path, pictures[i]);
            list += path + "\n";
        }
        writeTextFile(folder.file("neg.txt"), list);
        std::string skipped, error;
        if (!images.load(folder.file("neg.txt"), window.width, window.height, skipped, error))
            throw std::runtime_error(error);
    }
};

std::vector<cv::Mat> textures(int count, cv::Size size)
{
    std::vector<cv::Mat> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(texturedImage(size.width, size.height, 50 + i));
    return pictures;
}

// No stage yet: every window the detector visits is reported.
CascadeModel noStage(FeatureType type)
{
    CascadeModel model;
    model.featureType = type;
    model.width = 12;
    model.height = 12;
    return model;
}

std::set<std::vector<std::int32_t>> distinctSamples(const SampleSet& samples)
{
    std::set<std::vector<std::int32_t>> distinct;
    const std::size_t area = static_cast<std::size_t>(samples.step()) * (samples.height() + 1);
    for (std::size_t i = 0; i < samples.size(); ++i)
        distinct.insert(std::vector<std::int32_t>(samples.sumAt(i), samples.sumAt(i) + area));
    return distinct;
}

} // namespace

TEST(NegativeMiner, EveryPositionOnceBeforeAnyTwiceAndThenAll)
{
    MinerFixture fixture(textures(1, cv::Size(120, 90)));
    NegativeMiner miner(fixture.images, 12, 12, 1);
    std::uint64_t positions = 0;
    for (const GridLevel& level : detectorGrid(cv::Size(120, 90), cv::Size(12, 12)))
        positions += level.positions();
    ASSERT_EQ(miner.positions(), positions);
    // Half of them, then the rest: no window comes twice until all have come.
    SampleSet first(12, 12, FeatureType::Lbp);
    const MiningResult half = miner.mine(noStage(FeatureType::Lbp), positions / 2, 0., first);
    EXPECT_EQ(half.kept, positions / 2);
    EXPECT_FALSE(half.exhausted);
    SampleSet rest(12, 12, FeatureType::Lbp);
    const MiningResult all = miner.mine(noStage(FeatureType::Lbp), positions, 0., rest);
    EXPECT_TRUE(all.exhausted);
    EXPECT_EQ(all.tried, positions);
    EXPECT_EQ(all.found, positions);
    EXPECT_DOUBLE_EQ(all.ratio(), 1.);
    std::set<std::vector<std::int32_t>> seen = distinctSamples(rest);
    EXPECT_EQ(seen.size(), positions);
    // The first call's windows are among them, and the second call took the others first.
    for (const auto& window : distinctSamples(first))
        EXPECT_TRUE(seen.count(window));
}

// A flat image, where every window is reported, beside textured ones, where few are: mining
// must count every image in proportion to its positions, not stop early where windows are
// easy to find (which made the printed ratio many times lower than the detector's rate).
TEST(NegativeMiner, TheRatioIsTheDetectorsRateOverAllImages)
{
    std::vector<cv::Mat> pictures = textures(3, cv::Size(160, 120));
    pictures.insert(pictures.begin(), cv::Mat(120, 160, CV_8UC1, cv::Scalar(90)));
    MinerFixture fixture(pictures);
    CascadeModel model = noStage(FeatureType::Lbp);
    model.lbpFeatures = {LbpFeature{0, 0, 4, 4}};
    LbpSubset code255{};
    subsetAdd(code255, 255);
    model.stages = {Stage{0.f, {makeLbpStump(0, code255, 1.f, -1.f)}}};
    const ScanCounts exact = scanAllWindows(model, {fixture.images.image(0), fixture.images.image(1),
                                                    fixture.images.image(2), fixture.images.image(3)}, 2);
    const double rate = static_cast<double>(exact.accepted) / static_cast<double>(exact.windows);
    ASSERT_GT(rate, 0.2);
    ASSERT_LT(rate, 0.5);
    NegativeMiner miner(fixture.images, 12, 12, 9, 2);
    SampleSet samples(12, 12, FeatureType::Lbp);
    const MiningResult mined = miner.mine(model, 4000, 0., samples);
    EXPECT_EQ(mined.kept, 4000u);
    EXPECT_GE(mined.found, 4000u);
    EXPECT_LT(mined.tried, miner.positions() / 2);
    EXPECT_NEAR(mined.ratio(), rate, 0.06 * rate);
}

TEST(NegativeMiner, StopsOnceMoreThanWantedOverTheBreakValueWereTried)
{
    MinerFixture fixture(textures(6, cv::Size(200, 150)));
    CascadeModel rejectAll = noStage(FeatureType::Lbp);
    rejectAll.lbpFeatures = {LbpFeature{0, 0, 4, 4}};
    rejectAll.stages = {Stage{1.f, {makeLbpStump(0, LbpSubset{}, -1.f, -1.f)}}};
    NegativeMiner miner(fixture.images, 12, 12, 3);
    SampleSet none(12, 12, FeatureType::Lbp);
    const MiningResult capped = miner.mine(rejectAll, 10, 0.001, none);
    EXPECT_EQ(capped.kept, 0u);
    EXPECT_TRUE(capped.capped);
    EXPECT_FALSE(capped.exhausted);
    EXPECT_GT(capped.tried, 10000u);
    EXPECT_LT(capped.tried, miner.positions() / 2);
    EXPECT_DOUBLE_EQ(capped.ratio(), 0.);
}

TEST(NegativeMiner, SameSeedSameWindowsWhateverTheThreadsOtherSeedOthers)
{
    MinerFixture fixture(textures(5, cv::Size(60, 45)));
    const auto mined = [&](unsigned long long seed, int threads) {
        NegativeMiner miner(fixture.images, 12, 12, seed, threads);
        SampleSet samples(12, 12, FeatureType::Haar);
        miner.mine(noStage(FeatureType::Haar), 300, 0., samples, 1.);
        std::vector<std::int32_t> sums;
        for (std::size_t i = 0; i < samples.size(); ++i)
            sums.push_back(samples.sumAt(i)[13 * 13 - 1] - samples.sumAt(i)[13 * 6 + 6]);
        return sums;
    };
    const auto once = mined(5, 1);
    EXPECT_EQ(once.size(), 300u);
    EXPECT_EQ(mined(5, 3), once);
    EXPECT_NE(mined(6, 1), once);
}
