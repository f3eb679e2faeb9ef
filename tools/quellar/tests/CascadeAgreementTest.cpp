// Our reader and evaluator against OpenCV's CascadeClassifier on Debian's own cascades, cut
// to their first stages, window by window.
#include "TestImages.h"

#include "tools/quellar/CascadeEvaluator.h"

#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

namespace {

// Each case names a Debian cascade file and how many stages to keep. It also says whether the cut
// must contain tilted features or multi-node trees, which checks that the case really covers what
// it is there for.
struct AgreementCase {
    const char* file;
    int stages;
    bool expectTilted;
    bool expectTrees; // trees of more than one node
};

// Catface k = 5 uses tilted features, the plate is 60x20, the LBP face 45x45, the eye
// cascade has trees of up to 3 nodes, the licence plate (64x16) has the older layout.
const AgreementCase kDebianCases[] = {
    {"haarcascade_frontalcatface_extended.xml", 5, true, false},
    {"haarcascade_russian_plate_number.xml", 3, false, false},
    {"lbpcascade_frontalface_improved.xml", 4, false, false},
    {"haarcascade_eye_tree_eyeglasses.xml", 3, false, true},
    {"haarcascade_licence_plate_rus_16stages.xml", 3, false, false},
};

// Lets googletest print a case as its file and k instead of raw bytes.
void PrintTo(const AgreementCase& c, std::ostream* os)
{
    *os << c.file << " k=" << c.stages;
}

// Looks up every node's feature in haarFeatures through at(), which throws on an index past its
// end. So this is called only for Haar cases that expect tilted features.
bool anyTilted(const CascadeModel& model)
{
    for (const Stage& stage : model.stages)
        for (const WeakTree& tree : stage.trees)
            for (const TreeNode& node : tree.nodes)
                if (model.haarFeatures.at(node.featureIndex).tilted)
                    return true;
    return false;
}

// True as soon as any tree in any stage has more than one node.
bool anyDeepTree(const CascadeModel& model)
{
    for (const Stage& stage : model.stages)
        for (const WeakTree& tree : stage.trees)
            if (tree.nodes.size() > 1)
                return true;
    return false;
}

class CascadeAgreement : public ::testing::TestWithParam<AgreementCase> {};

} // namespace

// Cuts the cascade to k stages, reads it with our reader, and compares our accept and reject
// decisions with OpenCV's on the same windows.
TEST_P(CascadeAgreement, EveryWindowDecidedAsOpenCvDecidesIt)
{
    const AgreementCase c = GetParam();
    TempFolder folder;
    const std::string cutPath = folder.file("cut.xml");
    // The cut text goes to a temporary file, so our reader and OpenCV load identical input.
    writeTextFile(cutPath, cutAfterStage(readTextFile(debianCascade(c.file)), c.stages));

    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(cutPath, model, error)) << error;
    ASSERT_EQ(model.stages.size(), static_cast<std::size_t>(c.stages));
    if (c.expectTilted) {
        EXPECT_TRUE(anyTilted(model)) << "the case is meant to exercise tilted features";
    }
    if (c.expectTrees) {
        EXPECT_TRUE(anyDeepTree(model)) << "the case is meant to exercise trees";
    }

    // The last argument differs per case. For the plate cascade, 3 stages and width 60 give 3 * 31
    // + 60 = 153.
    const Agreement agreement = compareWithOpenCv(cutPath, model, 3200, c.stages * 31 + model.width);
    RecordProperty("accepted", agreement.accepted);
    RecordProperty("rejected", agreement.rejected);
    EXPECT_EQ(agreement.disagreements, 0) << agreement.firstDisagreement;
    EXPECT_EQ(agreement.weightMismatches, 0);
    // Requiring at least 30 of each outcome makes sure the agreement covers both the accept path
    // and the reject path.
    EXPECT_GE(agreement.accepted, 30);
    EXPECT_GE(agreement.rejected, 30);
}

INSTANTIATE_TEST_SUITE_P(DebianCascades, CascadeAgreement,
                         ::testing::ValuesIn(kDebianCases));

namespace {

using Detection = std::tuple<int, int, int, int, double>;

// Runs OpenCV's detector with scale step 1.1 and minNeighbors 0, so no windows are grouped. Reject
// levels are output, so every raw window comes back with its weight. The results are returned as
// sorted tuples.
std::vector<Detection> detections(const std::string& cascadePath, const cv::Mat& image)
{
    cv::CascadeClassifier classifier;
    EXPECT_TRUE(classifier.load(cascadePath)) << cascadePath;
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;
    classifier.detectMultiScale(image, rects, levels, weights, 1.1, 0, 0, cv::Size(), cv::Size(), true);
    std::vector<Detection> found;
    for (std::size_t i = 0; i < rects.size(); ++i)
        found.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height, weights[i]);
    std::sort(found.begin(), found.end()); // the detector's threads append in any order
    return found;
}

class CascadeRoundTrip : public ::testing::TestWithParam<AgreementCase> {};

} // namespace

// Reads a cut Debian cascade, writes it back with our writer, and requires OpenCV to find
// identical rectangles and weights with both files on one textured image.
TEST_P(CascadeRoundTrip, OurRewriteDetectsExactlyWhatTheOriginalDoes)
{
    const AgreementCase c = GetParam();
    TempFolder folder;
    const std::string cutPath = folder.file("cut.xml");
    const std::string oursPath = folder.file("ours.xml");
    writeTextFile(cutPath, cutAfterStage(readTextFile(debianCascade(c.file)), c.stages));

    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(cutPath, model, error)) << error;
    ASSERT_TRUE(writeCascade(model, oursPath, error)) << error;

    const cv::Mat image = texturedImage(320, 240, 4242);
    const auto original = detections(cutPath, image);
    const auto rewritten = detections(oursPath, image);
    // A non-empty result keeps the equality from passing on two empty lists.
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(original, rewritten);

    // Our own output must also read back with the same stage count.
    CascadeModel again;
    ASSERT_TRUE(readCascade(oursPath, again, error)) << error;
    EXPECT_EQ(again.stages.size(), model.stages.size());
}

INSTANTIATE_TEST_SUITE_P(DebianCascades, CascadeRoundTrip,
                         ::testing::ValuesIn(kDebianCases));
