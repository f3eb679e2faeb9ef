// The pieces of training, each without the process: feature pools, the split and stage
// threshold rules, weight trimming, a Gentle AdaBoost stump worked by hand and the stage
// table's layout.
#include "TestImages.h"

#include "tools/quellar/Boosting.h"
#include "tools/quellar/CascadeEvaluator.h"
#include "formats/cascade/CascadeValidation.h"
#include "tools/quellar/FeaturePool.h"
#include "tools/quellar/Parallel.h"
#include "tools/quellar/StageTrainer.h"
#include "tools/quellar/TrainingProtocol.h"
#include "tools/quellar/TrainingInputs.h"
#include "platform/LineReader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

TEST(FeaturePool, CountsAt24x24)
{
    EXPECT_EQ(FeaturePool::haar(24, 24, HaarMode::Basic).size(), 162336u);
    EXPECT_EQ(FeaturePool::haar(24, 24, HaarMode::Core).size(), 210400u);
    EXPECT_EQ(FeaturePool::haar(24, 24, HaarMode::All).size(), 263728u);
    EXPECT_EQ(FeaturePool::lbp(24, 24).size(), 8464u);
    // The count without making the pool agrees, odd and tiny windows included.
    for (const cv::Size size : {cv::Size(3, 3), cv::Size(5, 4), cv::Size(7, 13), cv::Size(24, 24)}) {
        for (const HaarMode mode : {HaarMode::Basic, HaarMode::Core, HaarMode::All})
            EXPECT_EQ(FeaturePool::count(FeatureType::Haar, size.width, size.height, mode),
                      FeaturePool::haar(size.width, size.height, mode).size());
        EXPECT_EQ(FeaturePool::count(FeatureType::Lbp, size.width, size.height, HaarMode::All),
                  FeaturePool::lbp(size.width, size.height).size());
    }
}

TEST(FeaturePool, EveryFeatureFitsItsWindowAndTheWholeAreaComesFirst)
{
    for (const cv::Size size : {cv::Size(12, 12), cv::Size(7, 13), cv::Size(16, 9)}) {
        const FeaturePool pool = FeaturePool::haar(size.width, size.height, HaarMode::All);
        CascadeModel model;
        model.width = size.width;
        model.height = size.height;
        std::size_t tilted = 0;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            const HaarFeature f = pool.haarFeature(i);
            ASSERT_EQ(f.rects[0].weight, -1.f);
            // The weighted part cancels the whole area's weight on a flat window.
            float balance = 0;
            for (const HaarRect& r : f.rects)
                balance += r.weight * static_cast<float>(r.w * r.h);
            ASSERT_EQ(balance, 0.f) << i;
            tilted += f.tilted;
            model.haarFeatures.push_back(f);
        }
        EXPECT_GT(tilted, 0u);
        EXPECT_EQ(validateCascade(model, StageRule::MayBeEmpty), "");
        CascadeModel lbp;
        lbp.featureType = FeatureType::Lbp;
        lbp.width = size.width;
        lbp.height = size.height;
        const FeaturePool lbpPool = FeaturePool::lbp(size.width, size.height);
        for (std::size_t i = 0; i < lbpPool.size(); ++i)
            lbp.lbpFeatures.push_back(lbpPool.lbpFeature(i));
        EXPECT_EQ(validateCascade(lbp, StageRule::MayBeEmpty), "");
    }
    // The tilted 3x1 feature at (2, 0) with 1x1 cells: middle cell (3, 1, 1, 1) weighted 3.
    const FeaturePool pool = FeaturePool::haar(5, 5, HaarMode::All);
    bool seen = false;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const HaarFeature f = pool.haarFeature(i);
        if (f.tilted && f.rects[0].x == 1 && f.rects[0].y == 0 && f.rects[0].w == 3 && f.rects[0].h == 1) {
            EXPECT_EQ(f.rects[1].x, 2);
            EXPECT_EQ(f.rects[1].y, 1);
            EXPECT_EQ(f.rects[1].weight, 3.f);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

TEST(SplitThreshold, SendsExactlyTheLowerGroupLeft)
{
    const std::pair<float, float> cases[] = {
        {0.f, 1.f}, {1.f, std::nextafter(1.f, 2.f)}, {-3.5f, -3.25f}, {100000.f, 100000.01f}, {-1e-30f, 1e-30f}};
    for (const auto& [lower, upper] : cases) {
        const float t = splitThreshold(lower, upper);
        EXPECT_TRUE(lower < t) << lower;
        EXPECT_FALSE(upper < t) << upper;
    }
    EXPECT_EQ(splitThreshold(0.f, 1.f), 0.5f);
}

TEST(StageThreshold, KeepsTheMinimumHitRate)
{
    std::vector<double> sums;
    for (int i = 0; i < 1000; ++i)
        sums.push_back(i);
    // 1000 positives at 0.999: one may fall below, so the second smallest.
    EXPECT_EQ(stageThresholdFor(sums, 0.999), 1.f);
    EXPECT_EQ(stageThresholdFor(sums, 0.995), 5.f);
    EXPECT_EQ(stageThresholdFor(sums, 1.0), 0.f);
    // 999 positives at 0.999: 998.001 are needed, so none may fall below.
    sums.pop_back();
    EXPECT_EQ(stageThresholdFor(sums, 0.999), 0.f);
    EXPECT_TRUE(passesStage(0.999995, 1.f));
    EXPECT_FALSE(passesStage(0.99998, 1.f));
}

namespace {

// Eight one-pixel "samples" whose only feature value is their grey level difference.
SampleSet tinySamples(const std::vector<std::pair<int, bool>>& levels)
{
    SampleSet samples(3, 3, FeatureType::Lbp);
    for (const auto& [level, positive] : levels) {
        cv::Mat image(3, 3, CV_8UC1, cv::Scalar(100));
        image.at<std::uint8_t>(0, 0) = static_cast<std::uint8_t>(level);
        samples.add(image, positive);
    }
    return samples;
}

} // namespace

TEST(WeightTrimming, TheFewestHeaviestReachTheRate)
{
    const SampleSet samples = tinySamples({{0, true}, {0, true}, {0, true}, {0, false}, {0, false}, {0, false}});
    std::vector<std::uint8_t> trimmed;
    // By weight: 0.3, 0.25, 0.2, 0.15 reach 0.85 with two of each class.
    trimByWeight({0.3, 0.2, 0.02, 0.25, 0.15, 0.08}, samples, 0.85, trimmed);
    EXPECT_EQ(trimmed, (std::vector<std::uint8_t>{1, 1, 0, 1, 1, 0}));
    // 0.7 and 0.1 reach 0.75 with one positive only: all samples fit instead.
    trimByWeight({0.7, 0.05, 0.05, 0.1, 0.05, 0.05}, samples, 0.75, trimmed);
    EXPECT_EQ(trimmed, (std::vector<std::uint8_t>(6, 1)));
    // A rate of 1 keeps everything.
    trimByWeight({0.3, 0.2, 0.02, 0.25, 0.15, 0.08}, samples, 1.0, trimmed);
    EXPECT_EQ(trimmed, (std::vector<std::uint8_t>(6, 1)));
}

TEST(GentleBoost, AStumpOnAHandMadeSetHasTheWorkedLeavesAndWeights)
{
    // The one LBP feature of a 3x3 window has 1x1 blocks; only the top-left pixel varies, so
    // the code is 255 (pixel at least the centre's 100) or 127.
    const SampleSet samples =
        tinySamples({{200, true}, {200, true}, {200, true}, {0, true}, {0, false}, {0, false}, {0, false}, {200, false}});
    const FeaturePool pool = FeaturePool::lbp(3, 3);
    ASSERT_EQ(pool.size(), 1u);
    const FeatureTable table(pool, samples, 1 << 20, 1 << 20);
    EXPECT_EQ(table.lbpCode(0, 0), 255);
    EXPECT_EQ(table.lbpCode(0, 4), 127);
    StageBoost boost(samples, table, LearnerSettings{BoostType::Gentle, 1, 1.0});
    WeakTree tree;
    ASSERT_TRUE(boost.addWeakTree(tree));
    // Weights 1/8 each. Code 127: one positive, three negatives -> (1-3)/4 = -0.5;
    // code 255: three positives, one negative -> +0.5. The lower mean goes left.
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_TRUE(subsetHas(tree.nodes[0].subset, 127));
    EXPECT_FALSE(subsetHas(tree.nodes[0].subset, 255));
    EXPECT_EQ(tree.leaves, (std::vector<float>{-0.5f, 0.5f}));
    EXPECT_EQ(boost.stageSums(), (std::vector<double>{0.5, 0.5, 0.5, -0.5, -0.5, -0.5, -0.5, 0.5}));
    // w <- w exp(-y f): right answers shrink by e^-0.5, wrong ones grow by e^0.5.
    const double right = 0.125 * std::exp(-0.5), wrong = 0.125 * std::exp(0.5);
    const std::vector<double> expected = {right, right, right, wrong, right, right, right, wrong};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(boost.weights()[i], expected[i], 1e-15) << i;
}

namespace {

// The hand-made set again: codes 255 for samples 0, 1, 2 (positive) and 7 (negative), 127 for
// sample 3 (positive) and 4, 5, 6 (negative). Weights start at 1/8.
struct OneStump {
    SampleSet samples = tinySamples(
        {{200, true}, {200, true}, {200, true}, {0, true}, {0, false}, {0, false}, {0, false}, {200, false}});
    FeaturePool pool = FeaturePool::lbp(3, 3);
    FeatureTable table{pool, samples, 1 << 20, 1 << 20};
    WeakTree tree;
    std::vector<double> weights;

    explicit OneStump(BoostType type)
    {
        StageBoost boost(samples, table, LearnerSettings{type, 1, 1.0});
        if (!boost.addWeakTree(tree))
            throw std::runtime_error("no split");
        weights = boost.weights();
    }
    // Samples 3 and 7 are the ones the stump gets wrong.
    static bool wrong(std::size_t i) { return i == 3 || i == 7; }
};

} // namespace

TEST(DiscreteBoost, LeavesArePlusMinusAlphaFromTheWeightedError)
{
    const OneStump s(BoostType::Discrete);
    // err = (1/8 + 1/8) / 1 = 0.25, alpha = ln(0.75 / 0.25) / 2 = ln(3) / 2.
    const float alpha = static_cast<float>(0.5 * std::log(3.0));
    EXPECT_EQ(s.tree.leaves, (std::vector<float>{-alpha, alpha}));
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(s.weights[i], 0.125 * std::exp(static_cast<double>(OneStump::wrong(i) ? alpha : -alpha)), 1e-15) << i;
}

TEST(RealBoost, LeavesAreHalfTheLogOfTheClassWeights)
{
    const OneStump s(BoostType::Real);
    // epsilon = 1 / (2 * 8); left (code 127): W+ 1/8, W- 3/8; right: W+ 3/8, W- 1/8.
    const double e = 1. / 16.;
    const float left = static_cast<float>(0.5 * std::log((0.125 + e) / (0.375 + e)));
    const float right = static_cast<float>(0.5 * std::log((0.375 + e) / (0.125 + e)));
    EXPECT_EQ(s.tree.leaves, (std::vector<float>{left, right}));
    const std::vector<double> f = {right, right, right, left, left, left, left, right};
    for (std::size_t i = 0; i < 8; ++i) {
        const double y = s.samples.isPositive(i) ? 1. : -1.;
        EXPECT_NEAR(s.weights[i], 0.125 * std::exp(-y * f[i]), 1e-9) << i;
    }
}

TEST(LogitBoost, LeavesAreHalfTheMeanWorkingResponse)
{
    const OneStump s(BoostType::Logit);
    // F = 0: p = 1/2, z = (y* - p) / (p (1 - p)) = +-2. Left: (2 - 3 * 2) / 4 = -1; right: +1.
    EXPECT_EQ(s.tree.leaves, (std::vector<float>{-0.5f, 0.5f}));
    // After: F = +-0.5 for everyone, p (1 - p) the same for all, times the class weight 1/8.
    const double p = 1. / (1. + std::exp(-1.));
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(s.weights[i], 0.125 * p * (1. - p), 1e-15) << i;
}

TEST(Trees, GrowLevelByLevelAndStopWhereNothingSplits)
{
    // Haar samples 4x4 whose left half is a, right half b; one feature separates by a - b.
    SampleSet samples(4, 4, FeatureType::Haar);
    const int levels[][3] = {{200, 40, 1}, {180, 60, 1}, {60, 200, 1}, {40, 180, 0}, {160, 80, 0}, {80, 160, 0},
                             {210, 30, 0}, {30, 210, 1}};
    for (const auto& l : levels) {
        cv::Mat image(4, 4, CV_8UC1, cv::Scalar(l[1]));
        image(cv::Rect(0, 0, 2, 4)).setTo(cv::Scalar(l[0]));
        image.at<std::uint8_t>(1, 1) = static_cast<std::uint8_t>(l[0] / 2 + 50); // some variance everywhere
        ASSERT_TRUE(samples.add(image, l[2] == 1));
    }
    const FeaturePool pool = FeaturePool::haar(4, 4, HaarMode::Basic);
    const FeatureTable table(pool, samples, 1 << 20, 1 << 20);
    for (int depth : {2, 3, 8}) {
        StageBoost boost(samples, table, LearnerSettings{BoostType::Gentle, depth, 1.0});
        WeakTree tree;
        ASSERT_TRUE(boost.addWeakTree(tree));
        CascadeModel model;
        model.width = model.height = 4;
        for (std::size_t f = 0; f < pool.size(); ++f)
            model.haarFeatures.push_back(pool.haarFeature(f));
        model.stages.push_back(Stage{0.f, {tree}});
        EXPECT_EQ(validateCascade(model), "") << depth;
        EXPECT_GT(tree.nodes.size(), 1u) << "the samples need more than one split";
        EXPECT_LE(tree.nodes.size(), static_cast<std::size_t>((1 << depth) - 1));
        // 8 samples can be split at most 7 times; every node splits something.
        EXPECT_LE(tree.nodes.size(), 7u);
        // The tree's leaves, reached by the evaluator, are the stage sums the trainer keeps.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            cv::Mat image(4, 4, CV_8UC1, cv::Scalar(levels[i][1]));
            image(cv::Rect(0, 0, 2, 4)).setTo(cv::Scalar(levels[i][0]));
            image.at<std::uint8_t>(1, 1) = static_cast<std::uint8_t>(levels[i][0] / 2 + 50);
            const IntegralImage integral(image, true);
            const CascadeEvaluator evaluator(model, integral.step());
            float norm = 0.f;
            ASSERT_TRUE(haarNormFactor(integral, 0, 0, 4, 4, norm));
            EXPECT_EQ(evaluator.stageSum(0, integral, 0, 0, norm), boost.stageSums()[i]) << depth << " " << i;
        }
    }
}

TEST(StageTable, HeaderAndRowsLineUp)
{
    const std::string header = protocol::stageTableHeader();
    EXPECT_EQ(header.size(), 106u);
    StageRow row;
    row.hitRate = 0.9995;
    row.falseAlarm = 0.25;
    row.positivesAccepted = 1999;
    row.negativesRejected = 1500;
    row.negativesAccepted = 500;
    row.threshold = -1.25f;
    const std::string text = protocol::stageTableRow(row);
    EXPECT_EQ(text, "0.999500       0.250000           1999                      1500               500               -1.250000");
    for (std::size_t column : {15u, 34u, 60u, 79u, 97u}) {
        EXPECT_EQ(text[column - 1], ' ');
        EXPECT_NE(text[column], ' ');
        EXPECT_NE(header[column], ' ');
        EXPECT_EQ(header[column - 1], ' ');
    }
    EXPECT_EQ(protocol::acceptanceRatioTag(0.000123456789), "<ACCEPTANCERATIO>0.000123457");
    EXPECT_EQ(protocol::stageTag(3), "<STAGE>3");
}

namespace {

// Runs 2000 one-item chunks in at most 256 MiB more address space than the process holds now
// (far less than 2000 default thread stacks need); exits 0 when each chunk ran exactly once.
[[noreturn]] void runManyChunksInLittleAddressSpace()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
    const rlimit addressSpace{limit, limit};
    setrlimit(RLIMIT_AS, &addressSpace);
    constexpr int kChunks = 2000;
    std::vector<std::atomic<int>> calls(kChunks);
    parallelChunks(kChunks, kChunks, [&](std::size_t begin, std::size_t end, int chunk) {
        if (begin == static_cast<std::size_t>(chunk) && end == begin + 1)
            ++calls[static_cast<std::size_t>(chunk)];
    });
    for (const auto& c : calls)
        if (c != 1)
            std::_Exit(2);
    std::_Exit(0);
}

} // namespace

// With too little memory for the asked-for threads (-numThreads 4096 on a small machine),
// creating one fails; the chunks it would have run still run, each exactly once, instead of
// the process aborting with no <ERROR>.
TEST(ParallelChunksDeathTest, ChunksWhoseThreadCannotBeMadeRunOnTheCallingThread)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(runManyChunksInLittleAddressSpace(), ::testing::ExitedWithCode(0), "");
}

// The negative list: only a regular file is read (a pipe would block the run), and a line too
// long to be a path is skipped with its number while the others are read.
TEST(NegativeList, PipesAreRefusedAndOverlongLinesSkipped)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("pipe.txt").c_str(), 0600), 0);
    bool readable = true;
    EXPECT_TRUE(readNegativeList(folder.file("pipe.txt"), readable).empty());
    EXPECT_FALSE(readable);

    {
        std::ofstream list(folder.file("neg.txt"), std::ios::binary);
        list << "/a.png\r\n" << std::string(platform::kLongestListLine + 10, 'x') << "\n\nb.png";
    }
    std::vector<std::size_t> unreadable;
    const auto paths = readNegativeList(folder.file("neg.txt"), readable, &unreadable);
    EXPECT_TRUE(readable);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a.png", folder.file("b.png")}));
    EXPECT_EQ(unreadable, std::vector<std::size_t>{2});
}
