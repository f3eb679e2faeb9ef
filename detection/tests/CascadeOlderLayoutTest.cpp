// Cascades in OpenCV's older layout (stages of trees whose nodes carry their own feature), as
// Debian's licence-plate cascade and every cascade of the old training tools have it, through
// detection's load: checked as strictly as the current layout, and detecting exactly what
// OpenCV's own load of the file detects. How they read is tested with the cascade file.
#include "CascadeTestFiles.h"

#include "detection/testing/Samples.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace cascade::testfiles;
using namespace detection;

namespace {

using Hit = std::tuple<int, int, int, int, int, double>;

// The detections in a fixed order (the detector's threads append in any order).
std::vector<Hit> hits(const std::vector<cv::Rect>& rects, const std::vector<int>& levels,
                      const std::vector<double>& weights)
{
    // Each rectangle is paired with its level and weight by index. at() throws if either list is
    // shorter than rects.
    std::vector<Hit> all;
    for (std::size_t i = 0; i < rects.size(); ++i)
        all.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height, levels.at(i), weights.at(i));
    // Sorted by x, y, width, height, level and weight, so that OpenCV's list and detection's list
    // are equal whenever they hold the same hits.
    std::sort(all.begin(), all.end());
    return all;
}

// One photo through one cascade, at a fixed scale factor and neighbour count. The cascade text is
// built only when the test runs.
struct PhotoCase {
    const char* name;
    std::function<std::string()> cascade;
    const char* photo;
    cv::Size view; // the analyzer's view the photo is shown in
    double scaleFactor;
    // 0 keeps every raw hit ungrouped, as in the small-view plate case.
    int minNeighbours;
};

// Lets gtest show a case by its name in messages.
void PrintTo(const PhotoCase& c, std::ostream* os)
{
    *os << c.name;
}

class OlderLayoutOnAPhoto : public ::testing::TestWithParam<PhotoCase> {};

} // namespace

// What every detecting program does with a cascade (detection's load, then its detection call
// on the grey view) against OpenCV's own load of the same file and its detector, on a real
// photo where OpenCV finds something.
TEST_P(OlderLayoutOnAPhoto, DetectsExactlyWhatOpenCvsOwnLoadDetects)
{
    const PhotoCase& c = GetParam();
    QTemporaryDir folder;
    // Both classifiers load this same file, which is removed with the temporary folder at the end
    // of the test.
    const std::string path = writeFile(folder, "older.xml", c.cascade());
    const cv::Mat photo = cv::imread(std::string(VORANDEL_OPENCV_SAMPLES_DIR "/") + c.photo, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << c.photo;
    cv::Mat grey;
    // Both detectors get the same picture: the photo resized to the view, made BGRA and turned
    // grey by makeGrey, as the programs do.
    ASSERT_TRUE(makeGrey(samples::viewOf(photo, c.view), grey));

    cv::CascadeClassifier opencvs;
    ASSERT_TRUE(opencvs.load(path));
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;
    // The final true asks OpenCV for reject levels and level weights for each hit. Flags 0 and
    // empty minimum and maximum sizes set no size limits.
    opencvs.detectMultiScale(grey, rects, levels, weights, c.scaleFactor, c.minNeighbours, 0, cv::Size(), cv::Size(),
                             true);
    const std::vector<Hit> expected = hits(rects, levels, weights);
    ASSERT_FALSE(expected.empty()) << "the case must find something, or equality says nothing";

    cv::CascadeClassifier ours;
    // On failure, load.message holds the reason, shown by the assertion below.
    const CascadeLoad load = loadCascade(ours, QString::fromStdString(path));
    ASSERT_TRUE(load.loaded()) << load.message;
    Detections found;
    // Same grey view, scale factor and neighbour count as OpenCV's call. Levels and weights take
    // part in the comparison, so the scoring must match as well as the rectangles.
    ASSERT_TRUE(detectObjects(ours, grey, c.scaleFactor, c.minNeighbours, found));
    EXPECT_EQ(hits(found.rectangles, found.rejectLevels, found.levelWeights), expected);
}

// The case name becomes the name of the test instance.
INSTANTIATE_TEST_SUITE_P(
    CascadeOlderLayout, OlderLayoutOnAPhoto,
    ::testing::Values(
        // The plate of the photo, in the analyzer's large view and, with every raw hit, its small one.
        PhotoCase{"LicencePlateLargeView", [] { return readFile(kLicencePlate); }, "licenseplate_motion.jpg",
                  {640, 480}, 1.01, 1},
        PhotoCase{"LicencePlateSmallViewRawHits", [] { return readFile(kLicencePlate); }, "licenseplate_motion.jpg",
                  {320, 240}, 1.01, 0},
        PhotoCase{"LicencePlateWithAWeightlessThirdRectangle", plateWithAWeightlessThirdRectangle, "aero1.jpg",
                  {640, 480}, 1.05, 1},
        PhotoCase{"EyeTreesWithNodeChildren", [] { return inTheOlderLayout("haarcascade_eye_tree_eyeglasses.xml", 30); },
                  "messi5.jpg", {640, 480}, 1.1, 1},
        PhotoCase{"CatFaceWithTiltedFeatures",
                  [] { return inTheOlderLayout("haarcascade_frontalcatface_extended.xml", 20); }, "baboon.jpg",
                  {640, 480}, 1.05, 0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A damaged cascade text and the reason handed to expectRefusedByBothReaders with it.
struct DamagedOlder {
    const char* name;
    std::function<std::string()> text;
    const char* reason;
};

void PrintTo(const DamagedOlder& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedOlderLayout : public ::testing::TestWithParam<DamagedOlder> {};

// Most damaged cases are text replacements in this cascade, so each search string must occur in
// it.
std::string plate()
{
    return readFile(kLicencePlate);
}

// The node-child cases edit this cascade, whose trees have node children, unlike the plate's.
std::string eyeTrees()
{
    return inTheOlderLayout("haarcascade_eye_tree_eyeglasses.xml", 2);
}

} // namespace

// Checked as strictly as the current layout: a damaged cascade never reaches OpenCV, through
// either reader, and the classifier stays empty.
TEST_P(DamagedOlderLayout, IsRefusedWithTheReason)
{
    // The text is built once per case and must be refused by both readers with the case's reason.
    testfiles::expectRefusedByBothReaders(GetParam().text(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    CascadeOlderLayout, DamagedOlderLayout,
    ::testing::Values(
        DamagedOlder{"SizeOfThreeNumbers", [] { return replaced(plate(), "64 16</size>", "64 16 3</size>"); },
                     "size holds 3 numbers"},
        DamagedOlder{"WindowTooSmall", [] { return replaced(plate(), "64 16</size>", "64 2</size>"); }, "too small"},
        DamagedOlder{"NeitherLayout",
                     [] { return replaced(replaced(plate(), "<size>", "<sise>"), "</size>", "</sise>"); },
                     "neither the current layout's stageType nor the older layout's size"},
        DamagedOlder{"BothLeafAndNode",
                     [] { return replaced(plate(), "<right_val>", "<right_node>1</right_node><right_val>"); },
                     "needs either right_val or right_node"},
        DamagedOlder{"NeitherLeafNorNode",
                     [] {
                         std::string t = plate();
                         // 11 is the length of "</left_val>", so b lands just after it. Only the
                         // first node's leaf value is removed, leaving that node with neither leaf
                         // nor child.
                         const auto a = t.find("<left_val>"), b = t.find("</left_val>") + 11;
                         return t.erase(a, b - a);
                     },
                     "needs either left_val or left_node"},
        DamagedOlder{"NodeChildOutOfRange", [] { return replaced(eyeTrees(), "<left_node>1<", "<left_node>9<"); },
                     "points to node 9, which does not exist"},
        DamagedOlder{"NodeChildIsTheRoot", [] { return replaced(eyeTrees(), "<left_node>1<", "<left_node>0<"); },
                     "left_node is 0, not a node below the root"},
        DamagedOlder{"NodeChildNotWhole", [] { return replaced(eyeTrees(), "<left_node>1<", "<left_node>1.5<"); },
                     "left_node is not a whole number"},
        DamagedOlder{"FourRectangles",
                     [] { return replaced(plate(), "32 4 8 2 3.</_></rects>", "32 4 8 2 3.</_><_>0 0 1 1 1.</_><_>1 1 1 1 1.</_></rects>"); },
                     "4 rectangles"},
        DamagedOlder{"RectangleOutsideTheWindow", [] { return replaced(plate(), "32 2 8 6 -1.", "60 2 8 6 -1."); },
                     "not inside the 64x16 window"},
        DamagedOlder{"WeightedThirdRectangleOutsideTheWindow",
                     [] { return replaced(plate(), "32 4 8 2 3.</_></rects>", "32 4 8 2 3.</_><_>70 0 4 4 1.</_></rects>"); },
                     "not inside the 64x16 window"},
        DamagedOlder{"TiltedNotWhole", [] { return replaced(plate(), "<tilted>0</tilted>", "<tilted>0.5</tilted>"); },
                     "tilted is not a whole number"},
        DamagedOlder{"ThresholdNotANumber",
                     [] { return replaced(plate(), "<threshold>1.6915600746870041e-002</threshold>", "<threshold>high</threshold>"); },
                     "threshold is not a number"},
        DamagedOlder{"InfiniteLeaf",
                     [] { return replaced(plate(), "<left_val>-9.5547717809677124e-001<", "<left_val>1e300<"); },
                     "left_val is not a finite number"},
        DamagedOlder{"NoStageThreshold",
                     [] { return replaced(replaced(plate(), "<stage_threshold>", "<stage_limit>"), "</stage_threshold>", "</stage_limit>"); },
                     "stage_threshold is not a number"},
        DamagedOlder{"StageWithoutTrees",
                     [] {
                         std::string t = plate();
                         // Adding 7 skips the "<trees>" tag itself, so the first stage keeps an
                         // empty trees element.
                         const auto a = t.find("<trees>") + 7, b = t.find("</trees>");
                         return t.erase(a, b - a);
                     },
                     "Stage 0 has no weak classifier"},
        DamagedOlder{"TreeWithoutNodes",
                     [] {
                         std::string t = plate();
                         // a lies just inside the first tree's opening tag. b lands after the
                         // first of the next two back-to-back closing tags, so the tree's own
                         // closing tag stays and its element is left empty.
                         const auto a = t.find("<_>", t.find("<trees>")) + 3;
                         const auto b = t.find("</_></_>", a) + 4;
                         return t.erase(a, b - a);
                     },
                     "Stage 0, tree 0 has no node"},
        DamagedOlder{"NodeWithoutFeature",
                     [] { return replaced(replaced(plate(), "<feature>", "<feat>"), "</feature>", "</feat>"); },
                     "Stage 0, tree 0, node 0 has no feature"}),
    [](const auto& info) { return std::string(info.param.name); });
