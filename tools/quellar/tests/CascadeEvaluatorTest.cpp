// Hand-worked values: the feature value, the variance rule, node and stage thresholds at their
// edges and the LBP bit order, each checked against OpenCV through a file our writer made.
#include "TestImages.h"

#include "tools/quellar/CascadeEvaluator.h"

#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cmath>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

namespace {

// Columns 0-11 at 200, 12-23 at 50.
cv::Mat halvesImage()
{
    cv::Mat image(24, 24, CV_8UC1, cv::Scalar(50));
    image(cv::Rect(0, 0, 12, 24)).setTo(cv::Scalar(200));
    return image;
}

HaarFeature leftHalfFeature()
{
    HaarFeature feature;
    // The whole window has weight -1 and the left half has weight 2. On the halves image the raw
    // value is 2 * 57600 - 72000 = 43200: the left half is 288 pixels at 200, and the whole is
    // that plus 288 pixels at 50.
    feature.rects = {HaarRect{0, 0, 24, 24, -1.f}, HaarRect{0, 0, 12, 24, 2.f}};
    return feature;
}

// Stage 1: a stump on the feature, leaves -1 and 0.75; stage 2 always passes with 0.3.
CascadeModel halvesModel(float nodeThreshold, float stageThreshold)
{
    CascadeModel model;
    model.haarFeatures = {leftHalfFeature()};
    // Per the threshold cases below, a value below nodeThreshold gets leaf -1 and any other value
    // gets 0.75. That stage sum is then compared with stageThreshold.
    model.stages.push_back(Stage{stageThreshold, {makeStump(0, nodeThreshold, -1.f, 0.75f)}});
    model.stages.push_back(Stage{0.f, {makeStump(0, 0.f, 0.3f, 0.3f)}});
    return model;
}

struct OpenCvVerdict {
    bool accepted = false;
    double weight = 0.;
};

// Writes the model with our writer, loads it into OpenCV and detects with reject levels. On a
// model-sized image there is a single window at scale 1, and its weight is compared with our last
// stage sum.
OpenCvVerdict openCvOnWindow(const CascadeModel& model, const cv::Mat& window)
{
    TempFolder folder;
    const std::string path = folder.file("cascade.xml");
    std::string error;
    EXPECT_TRUE(writeCascade(model, path, error)) << error;
    cv::CascadeClassifier classifier;
    EXPECT_TRUE(classifier.load(path));
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;
    classifier.detectMultiScale(window, rects, levels, weights, 1.1, 0, 0, cv::Size(), cv::Size(), true);
    OpenCvVerdict verdict;
    if (!rects.empty()) {
        verdict.accepted = true;
        verdict.weight = weights[0];
    }
    return verdict;
}

} // namespace

TEST(HaarFeatureValue, HalvesImageGivesTheWorkedValue)
{
    const cv::Mat image = halvesImage();
    const IntegralImage integral(image, true);
    float norm = 0.f;
    ASSERT_TRUE(haarNormFactor(integral, 0, 0, 24, 24, norm));
    EXPECT_FLOAT_EQ(norm, 1.f / 36300.f); // interior: 484 * 10285000 - 60500^2 = 36300^2
    const PreparedHaarFeature feature = prepareHaarFeature(leftHalfFeature(), integral.step());
    EXPECT_FLOAT_EQ(haarRawValue(feature, integral.sumAt(0, 0), integral.tiltedAt(0, 0)), 43200.f);
    // 43200 times 1/36300 gives 1.190083, the value the node thresholds below straddle.
    EXPECT_NEAR(haarFeatureValue(feature, integral.sumAt(0, 0), integral.tiltedAt(0, 0), norm), 1.190083, 1e-6);
}

namespace {

// A stage of three LBP trees that ignore the window (every code goes one way) with leaves 1,
// `part` and `part`, and a second stage that passes everything. The stored stage threshold is
// chosen so that the detector's threshold (less 1e-5, in float) is exactly `threshold`.
CascadeModel sumModel(float part, float threshold, bool trees)
{
    // Starts just above the wanted value and steps one float at a time, up or down, until stored -
    // 1e-5f lands exactly on threshold in float. The search is bounded at 1000 steps and checked
    // by the EXPECT that follows.
    float stored = threshold + 1e-5f;
    for (int i = 0; i < 1000 && stored - 1e-5f != threshold; ++i)
        stored = std::nextafter(stored, stored - 1e-5f < threshold ? 2.f : 0.f);
    EXPECT_EQ(stored - 1e-5f, threshold);
    CascadeModel model;
    model.featureType = FeatureType::Lbp;
    model.lbpFeatures = {LbpFeature{0, 0, 8, 8}};
    Stage first{stored, {}};
    for (float leaf : {1.f, part, part}) {
        WeakTree tree = makeLbpStump(0, LbpSubset{}, leaf, leaf);
        // Turns the stump into a two-node tree in which every leaf holds the same value. The stage
        // sum stays the same while the tree path is taken.
        if (trees) {
            TreeNode second = tree.nodes[0];
            second.left = -1;
            second.right = -2;
            tree.nodes[0].left = 1;
            tree.nodes[0].right = 0;
            tree.nodes.push_back(second);
            tree.leaves = {leaf, leaf, leaf};
        }
        first.trees.push_back(tree);
    }
    // The second stage has threshold -1 and leaf 0, so every window that gets there passes it.
    model.stages = {first, Stage{-1.f, {makeLbpStump(0, LbpSubset{}, 0.f, 0.f)}}};
    return model;
}

} // namespace

// A float running sum and a double one can fall on either side of the threshold: 1 + 0.75 ulp
// + 0.75 ulp is 1 + 2 ulp in float but 1 + 1.5 ulp in double; 1 + 0.5 ulp + 0.5 ulp stays 1 in
// float but is 1 + 1 ulp in double. The detector adds in double, for stumps and trees alike.
TEST(StageSum, LeavesAddUpInDoubleAsTheDetectorAddsThem)
{
    // The gap between 1 and the next float is 2^-23.
    const float ulp = std::ldexp(1.f, -23);
    const cv::Mat window = texturedImage(24, 24, 3);
    for (const bool trees : {false, true}) {
        // The threshold is 1 + 2 ulp. A float sum of 1 + 0.75 ulp + 0.75 ulp would round up to 1 +
        // 2 ulp and pass, but the double sum is 1 + 1.5 ulp, so the window is rejected.
        const CascadeModel floatWouldPass = sumModel(0.75f * ulp, 1.f + 2.f * ulp, trees);
        EXPECT_FALSE(openCvOnWindow(floatWouldPass, window).accepted) << trees;
        EXPECT_FALSE(evaluateWindow(floatWouldPass, window, 0, 0).accepted) << trees;
        // The threshold is 1 + 1 ulp. A float sum of 1 + 0.5 ulp + 0.5 ulp would stay at 1 and
        // fail, but the double sum reaches 1 + 1 ulp and passes.
        const CascadeModel onlyDoublePasses = sumModel(0.5f * ulp, 1.f + ulp, trees);
        EXPECT_TRUE(openCvOnWindow(onlyDoublePasses, window).accepted) << trees;
        EXPECT_TRUE(evaluateWindow(onlyDoublePasses, window, 0, 0).accepted) << trees;
    }
}

struct ThresholdCase {
    float nodeThreshold;
    float stageThreshold;
    bool accepted;
};

class ThresholdEdges : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdEdges, OursAndOpenCvAgreeAtTheEdge)
{
    const ThresholdCase c = GetParam();
    const CascadeModel model = halvesModel(c.nodeThreshold, c.stageThreshold);
    const cv::Mat image = halvesImage();
    const WindowResult ours = evaluateWindow(model, image, 0, 0);
    const OpenCvVerdict theirs = openCvOnWindow(model, image);
    EXPECT_EQ(ours.accepted, c.accepted);
    EXPECT_EQ(theirs.accepted, c.accepted);
    if (c.accepted) {
        // The accepted sum is the float leaf 0.3f widened to double, so it is compared as 0.3f and
        // not as 0.3.
        EXPECT_DOUBLE_EQ(ours.lastStageSum, 0.3f);
        EXPECT_NEAR(theirs.weight, 0.3, 1e-6);
    } else {
        // A rejected window fails the first stage, so no stage counts as passed.
        EXPECT_EQ(ours.stagesPassed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(HalvesImage, ThresholdEdges,
                         ::testing::Values(ThresholdCase{1.1900f, 0.f, true},       // value 1.190083 is not below
                                           ThresholdCase{1.1901f, 0.f, false},      // value is below: leaf -1
                                           ThresholdCase{1.f, 0.750009f, true},     // 0.75 >= 0.750009 - 1e-5
                                           ThresholdCase{1.f, 0.750011f, false}));  // 0.75 < 0.750011 - 1e-5

// The node threshold is -1e9, so every window takes leaf 0.75 and clears stage threshold -10. The
// second stage always passes, which leaves the variance rule as the only thing that can reject.
TEST(HaarVarianceRule, FlatAndNearlyFlatWindowsAreRejectedBeforeAnyStage)
{
    // A model that accepts everything it gets to see.
    const CascadeModel model = halvesModel(-1e9f, -10.f);
    cv::Mat flat(24, 24, CV_8UC1, cv::Scalar(120));
    EXPECT_FALSE(evaluateWindow(model, flat, 0, 0).accepted);
    EXPECT_FALSE(openCvOnWindow(model, flat).accepted);

    // Interior deviation exactly 10 (alternating 110/130 columns) is still rejected; 11 is not.
    for (int amplitude : {10, 11}) {
        cv::Mat stripes(24, 24, CV_8UC1);
        for (int x = 0; x < 24; ++x)
            stripes.col(x).setTo(cv::Scalar(x % 2 ? 120 + amplitude : 120 - amplitude));
        // Columns alternate at 120 ± amplitude, so the deviation is exactly the amplitude. Only 11
        // clears the cut.
        const bool expected = amplitude > 10;
        EXPECT_EQ(evaluateWindow(model, stripes, 0, 0).accepted, expected) << amplitude;
        EXPECT_EQ(openCvOnWindow(model, stripes).accepted, expected) << amplitude;
    }
}

namespace {

// 3x3 blocks of 8x8: centre 100, the others 20, one outer block at 200.
cv::Mat lbpImage(int bright)
{
    cv::Mat image(24, 24, CV_8UC1, cv::Scalar(20));
    image(cv::Rect(8, 8, 8, 8)).setTo(cv::Scalar(100));
    // The eight outer blocks, clockwise from top-left. They are given as block coordinates: (0,0),
    // (1,0), (2,0), (2,1), (2,2), (1,2), (0,2), (0,1).
    const int col[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    const int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    image(cv::Rect(col[bright] * 8, row[bright] * 8, 8, 8)).setTo(cv::Scalar(200));
    return image;
}

CascadeModel lbpModel(int codeGoingLeft)
{
    CascadeModel model;
    model.featureType = FeatureType::Lbp;
    model.parameters.mode = "BASIC";
    model.lbpFeatures = {LbpFeature{0, 0, 8, 8}};
    LbpSubset subset{};
    subsetAdd(subset, codeGoingLeft);
    // The subset holds only codeGoingLeft. As the test below shows, that code clears stage
    // threshold 0 (leaf 0.5), and any other code fails it (leaf -0.5).
    model.stages.push_back(Stage{0.f, {makeLbpStump(0, subset, 0.5f, -0.5f)}});
    model.stages.push_back(Stage{0.f, {makeLbpStump(0, LbpSubset{}, 0.3f, 0.3f)}});
    return model;
}

} // namespace

TEST(LbpCode, EachOuterBlockSetsItsBitAsOpenCvReadsIt)
{
    // Clockwise from top-left: 128, 64, 32, 16, 8, 4, 2, 1.
    const int bits[8] = {128, 64, 32, 16, 8, 4, 2, 1};
    // Only the bright block, at 200, is above the centre's 100, while the rest are at 20. So each
    // image sets exactly one bit of the code.
    for (int block = 0; block < 8; ++block) {
        const cv::Mat image = lbpImage(block);
        const IntegralImage integral(image, false);
        const PreparedLbpFeature feature = prepareLbpFeature(LbpFeature{0, 0, 8, 8}, integral.step());
        EXPECT_EQ(lbpCode(feature, integral.sumAt(0, 0)), bits[block]) << block;

        const CascadeModel matching = lbpModel(bits[block]);
        EXPECT_TRUE(evaluateWindow(matching, image, 0, 0).accepted) << block;
        EXPECT_TRUE(openCvOnWindow(matching, image).accepted) << block;
        // The next block's code is not in the subset, so both evaluators must reject.
        const CascadeModel other = lbpModel(bits[(block + 1) % 8]);
        EXPECT_FALSE(evaluateWindow(other, image, 0, 0).accepted) << block;
        EXPECT_FALSE(openCvOnWindow(other, image).accepted) << block;
    }
    // The sign bit of word 7 is code 255.
    LbpSubset subset{};
    // Code 255 is bit 255 % 32 = 31 of word 255 / 32 = 7, which is the sign bit. Code 254 is bit
    // 30 of that word and stays clear.
    subsetAdd(subset, 255);
    EXPECT_EQ(subset[7], std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(subsetHas(subset, 255));
    EXPECT_FALSE(subsetHas(subset, 254));
}

TEST(CascadeEvaluator, AWindowInsideALargerImageIsDecidedAsTheWindowAlone)
{
    CascadeModel model;
    std::string error;
    // Uses the first four stages of the extended cat face cascade.
    ASSERT_TRUE(readCascadeText(cutAfterStage(readTextFile(debianCascade("haarcascade_frontalcatface_extended.xml")), 4),
                                model, error))
        << error;
    const cv::Mat image = texturedImage(320, 240, 11);
    const IntegralImage integral(image, true);
    const CascadeEvaluator evaluator(model, integral.step());
    int accepted = 0;
    // Compares windows every 5 pixels across and 7 down. The outcome, the stages passed and the
    // exact last stage sum must match those from evaluating the cropped window by itself.
    for (int y = 0; y + model.height <= image.rows; y += 7)
        for (int x = 0; x + model.width <= image.cols; x += 5) {
            const WindowResult inside = evaluator.evaluate(integral, x, y);
            const WindowResult alone = evaluateWindow(model, image(cv::Rect(x, y, model.width, model.height)).clone(), 0, 0);
            ASSERT_EQ(inside.accepted, alone.accepted) << x << "," << y;
            ASSERT_EQ(inside.stagesPassed, alone.stagesPassed) << x << "," << y;
            ASSERT_EQ(inside.lastStageSum, alone.lastStageSum) << x << "," << y;
            accepted += inside.accepted;
        }
    // At least one acceptance makes sure the accept path was compared as well.
    EXPECT_GT(accepted, 0);
}

TEST(IntegralImage, RectangleSumsStayRightWhereTheIntegralWraps)
{
    // The integral of 8200 x 1100 bright pixels passes 2^31; sums near the far corner must not suffer.
    cv::Mat image(1100, 8200, CV_8UC1, cv::Scalar(250));
    const cv::Mat patch = texturedImage(48, 48, 5);
    // The textured patch fills the far corner, so windows there read the largest integral values.
    // Their sums must equal the ones from the patch's own small integral.
    patch.copyTo(image(cv::Rect(8200 - 48, 1100 - 48, 48, 48)));
    const IntegralImage big(image, true);
    const IntegralImage small(patch, true);

    HaarFeature upright;
    upright.rects = {HaarRect{0, 0, 24, 24, -1.f}, HaarRect{8, 0, 8, 24, 3.f}};
    HaarFeature tilted;
    tilted.tilted = true;
    tilted.rects = {HaarRect{12, 0, 12, 12, -1.f}, HaarRect{12, 4, 4, 4, 9.f}};
    for (const HaarFeature& feature : {upright, tilted}) {
        const PreparedHaarFeature inBig = prepareHaarFeature(feature, big.step());
        const PreparedHaarFeature inSmall = prepareHaarFeature(feature, small.step());
        // Offset 24 puts the 24x24 window flush against the bottom-right image corner at 48.
        for (int offset : {0, 10, 24}) {
            const int bx = 8200 - 48 + offset, by = 1100 - 48 + offset;
            EXPECT_EQ(haarRawValue(inBig, big.sumAt(bx, by), big.tiltedAt(bx, by)),
                      haarRawValue(inSmall, small.sumAt(offset, offset), small.tiltedAt(offset, offset)));
            float normBig = 0.f, normSmall = 0.f;
            EXPECT_EQ(haarNormFactor(big, bx, by, 24, 24, normBig), haarNormFactor(small, offset, offset, 24, 24, normSmall));
            EXPECT_EQ(normBig, normSmall);
        }
    }
    const PreparedLbpFeature lbpBig = prepareLbpFeature(LbpFeature{1, 2, 5, 4}, big.step());
    const PreparedLbpFeature lbpSmall = prepareLbpFeature(LbpFeature{1, 2, 5, 4}, small.step());
    // The feature spans 15x12 pixels from (1,2). At patch offset 18 it ends at 34, inside the
    // 48-pixel patch.
    EXPECT_EQ(lbpCode(lbpBig, big.sumAt(8200 - 30, 1100 - 30)), lbpCode(lbpSmall, small.sumAt(18, 18)));
}
