// The cascade file Brix Quellar writes: what it writes and reads back, what the writer refuses
// and leaves behind, and the 14 parameter tags the analyzers read from the top of the file. The
// reader's own refusals are tested in CascadeXmlTest.cpp.
#include "formats/cascade/CascadeXmlWriter.h"

#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/testing/CascadeTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <opencv2/objdetect.hpp>

#include <filesystem>
#include <functional>
#include <limits>

using namespace cascade;
using cascade::testfiles::analyzerParameters;
using cascade::testfiles::readFile;
using cascade::testfiles::writeFile;
namespace fs = std::filesystem;

namespace {

// The path of name inside folder, whether or not such a file exists.
std::string fileIn(const QTemporaryDir& folder, const std::string& name)
{
    return folder.filePath(QString::fromStdString(name)).toStdString();
}

// Two rectangles with weights -1 and 2, the second being the left half: twoRects(0, 0, 20, 16)
// gives {0, 0, 20, 16} and {0, 0, 10, 16}.
HaarFeature twoRects(int x, int y, int w, int h)
{
    HaarFeature f;
    f.rects = {HaarRect{x, y, w, h, -1.f}, HaarRect{x, y, w / 2, h, 2.f}};
    return f;
}

// Four features, of which feature 1 is never used, so writing drops it; the training parameters
// are set so the round trip and the tag test can check them.
CascadeModel soundHaarModel()
{
    CascadeModel model;
    model.width = 20;
    model.height = 16;
    model.haarFeatures = {twoRects(0, 0, 20, 16), twoRects(2, 2, 10, 8), twoRects(4, 4, 6, 6)};
    HaarFeature tilted;
    tilted.tilted = true;
    tilted.rects = {HaarRect{8, 0, 6, 6, -1.f}, HaarRect{8, 2, 3, 3, 4.f}};
    model.haarFeatures.push_back(tilted);
    model.stages.push_back(Stage{-0.5f, {makeStump(2, 0.125f, -0.8f, 0.6f), makeStump(3, -0.01f, 0.4f, -0.3f)}});
    WeakTree tree;
    // Node 0 tests feature 0 with node 1 to its left and leaf 0 to its right; node 1 tests the
    // tilted feature 3 with leaves 1 and 2.
    tree.nodes = {TreeNode{1, 0, 0, 0.2f, {}}, TreeNode{-1, -2, 3, -0.1f, {}}};
    tree.leaves = {0.1f, -0.7f, 0.9f};
    model.stages.push_back(Stage{-0.25f, {tree}});
    model.parameters.boostType = "DAB";
    model.parameters.minHitRate = 0.995;
    model.parameters.maxFalseAlarm = 0.4;
    model.parameters.weightTrimRate = 0.9;
    model.parameters.maxDepth = 2;
    model.parameters.maxWeakCount = 50;
    model.parameters.mode = "CORE";
    return model;
}

// cascadeXmlText gives an empty text, with the reason in error, when it refuses.
std::string soundText()
{
    std::string error;
    const std::string text = cascadeXmlText(soundHaarModel(), error);
    EXPECT_FALSE(text.empty()) << error;
    return text;
}

} // namespace

TEST(CascadeReader, ReadsBackWhatTheWriterWrote)
{
    const CascadeModel original = soundHaarModel();
    CascadeModel read;
    std::string error;
    ASSERT_TRUE(readCascadeText(soundText(), read, error)) << error;
    // The writer drops unused features and renumbers the rest, so the text read back is compared
    // with the compacted model, not the original.
    const CascadeModel expected = withUsedFeaturesOnly(original);
    ASSERT_EQ(read.stages.size(), 2u);
    ASSERT_EQ(read.haarFeatures.size(), expected.haarFeatures.size());
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(read.stages[s].threshold, expected.stages[s].threshold);
        ASSERT_EQ(read.stages[s].trees.size(), expected.stages[s].trees.size());
        for (std::size_t t = 0; t < read.stages[s].trees.size(); ++t) {
            const WeakTree& a = read.stages[s].trees[t];
            const WeakTree& b = expected.stages[s].trees[t];
            EXPECT_EQ(a.leaves, b.leaves);
            ASSERT_EQ(a.nodes.size(), b.nodes.size());
            for (std::size_t n = 0; n < a.nodes.size(); ++n) {
                EXPECT_EQ(a.nodes[n].left, b.nodes[n].left);
                EXPECT_EQ(a.nodes[n].right, b.nodes[n].right);
                EXPECT_EQ(a.nodes[n].featureIndex, b.nodes[n].featureIndex);
                EXPECT_EQ(a.nodes[n].threshold, b.nodes[n].threshold);
            }
        }
    }
    // Only the first feature's tilted flag is compared; after compaction that feature is the old
    // feature 2.
    EXPECT_TRUE(read.haarFeatures[0].tilted == expected.haarFeatures[0].tilted);
    EXPECT_EQ(read.parameters.boostType, "DAB");
    EXPECT_EQ(read.parameters.mode, "CORE");
    EXPECT_EQ(read.parameters.maxDepth, 2);
}

TEST(CascadeWriter, WritesOnlyUsedFeaturesInOrderOfFirstUse)
{
    // Stage 0's stumps use 2 then 3, which become 0 and 1. Stage 1's tree uses 0, which becomes 2,
    // then 3 again, which stays 1.
    const CascadeModel compact = withUsedFeaturesOnly(soundHaarModel());
    // Used in order: 2, 3, 0; feature 1 is never used.
    ASSERT_EQ(compact.haarFeatures.size(), 3u);
    // compact[0] is the old feature 2, twoRects(4, 4, 6, 6); compact[1] is the tilted one, and
    // compact[2] is the old feature 0, 20 wide.
    EXPECT_EQ(compact.haarFeatures[0].rects[0].x, 4);
    EXPECT_TRUE(compact.haarFeatures[1].tilted);
    EXPECT_EQ(compact.haarFeatures[2].rects[0].w, 20);
    EXPECT_EQ(compact.stages[0].trees[0].nodes[0].featureIndex, 0);
    EXPECT_EQ(compact.stages[0].trees[1].nodes[0].featureIndex, 1);
    EXPECT_EQ(compact.stages[1].trees[0].nodes[0].featureIndex, 2);
    EXPECT_EQ(compact.stages[1].trees[0].nodes[1].featureIndex, 1);
}

TEST(CascadeWriter, TheFourteenTagsCarryTheModelsValuesInTheFirst64KiB)
{
    QTemporaryDir folder;
    const std::string path = fileIn(folder, "cascade.xml");
    std::string error;
    CascadeModel model = soundHaarModel();
    // Enough stages that the file is far longer than 64 KiB.
    for (int i = 0; i < 400; ++i)
        model.stages.push_back(model.stages[0]);
    ASSERT_TRUE(writeCascade(model, path, error)) << error;
    const std::string text = readFile(path);
    // Guards the point of the test: the tags must fall inside the part the analyzers read.
    ASSERT_GT(text.size(), 65536u);
    // rfind at position 0 matches only a prefix, so the file must start with the declaration,
    // opencv_storage and cascade.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>", 0), 0u) << "no leading comment";
    const auto parameters = analyzerParameters(path);
    // stageNum is the 2 original stages plus the 400 copies; maxCatCount 0 and featSize 1 are not
    // set in the model and come from the writer.
    const std::pair<const char*, const char*> expected[] = {
        {"stageType", "BOOST"},    {"featureType", "HAAR"},    {"height", "16"},      {"width", "20"},
        {"boostType", "DAB"},      {"minHitRate", "0.995"},    {"maxFalseAlarm", "0.4"},
        {"weightTrimRate", "0.9"}, {"maxDepth", "2"},          {"maxWeakCount", "50"},
        {"maxCatCount", "0"},      {"featSize", "1"},          {"mode", "CORE"},      {"stageNum", "402"}};
    for (const auto& [tag, value] : expected)
        EXPECT_EQ(parameters.at(tag), value) << tag;
    // stageNum comes before the long stages element.
    EXPECT_LT(text.find("<stageNum>"), text.find("<stages>"));

    cv::CascadeClassifier classifier;
    // OpenCV must load the same file.
    EXPECT_TRUE(classifier.load(path));
}

TEST(CascadeWriter, LbpGetsTheCategoryCountOf256)
{
    CascadeModel model;
    model.featureType = FeatureType::Lbp;
    model.parameters.mode = "BASIC";
    model.lbpFeatures = {LbpFeature{0, 0, 2, 2}, LbpFeature{3, 3, 1, 1}};
    LbpSubset left{};
    // The subset holds categories 255 and 7.
    subsetAdd(left, 255);
    subsetAdd(left, 7);
    model.stages = {Stage{0.f, {makeLbpStump(1, left, 0.5f, -0.5f)}}, Stage{0.f, {makeLbpStump(0, left, 1.f, -1.f)}}};
    std::string error;
    const std::string text = cascadeXmlText(model, error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_NE(text.find("<featureType>LBP</featureType>"), std::string::npos);
    EXPECT_NE(text.find("<maxCatCount>256</maxCatCount>"), std::string::npos);
    EXPECT_NE(text.find("<mode>BASIC</mode>"), std::string::npos);
    // Stage 0 uses LBP feature 1 first, so it is written as feature 0, and the eight words after
    // it hold the subset. 128 is bit 7 of the first word for category 7, and -2147483648 is bit 31
    // of the eighth word for category 32*7+31 = 255.
    EXPECT_NE(text.find("0 -1 0 128 0 0 0 0 0 0 -2147483648"), std::string::npos);
    CascadeModel read;
    ASSERT_TRUE(readCascadeText(text, read, error)) << error;
    // The subset and the compacted feature order survive the round trip: read feature 0 is the old
    // feature 1, at x 3.
    EXPECT_EQ(read.stages[1].trees[0].nodes[0].subset, left);
    EXPECT_EQ(read.lbpFeatures[0].x, 3);
}

namespace {

// A refusal case: spoil breaks one thing in the sound model, and reasonContains must appear in the
// writer's error.
struct WriterCase {
    const char* name;
    std::function<void(CascadeModel&)> spoil;
    const char* reasonContains;
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriterRefusal : public ::testing::TestWithParam<WriterCase> {};

} // namespace

TEST_P(WriterRefusal, LeavesTheTargetAndNoTemporaryFile)
{
    const WriterCase c = GetParam();
    QTemporaryDir folder;
    // An earlier file at the target shows whether the refused write leaves it untouched.
    const std::string path = writeFile(folder, "cascade.xml", "earlier cascade");
    CascadeModel model = soundHaarModel();
    c.spoil(model);
    std::string error;
    EXPECT_FALSE(writeCascade(model, path, error));
    EXPECT_NE(error.find(c.reasonContains), std::string::npos) << error;
    EXPECT_EQ(readFile(path), "earlier cascade");
    // The folder still holds only that one file, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

// FeatureIndexOutOfRange uses 4 while the features are 0 to 3. UprightOutside moves feature 2's
// 6-wide rectangle to x 15, ending at 21 in the 20-wide window.
// MoreWeakClassifiersInAStageThanALoadTakes gives stage 0 kWeakPerStage + 1 trees, copies of its
// first one. LbpGridOutside switches to LBP and points every node at one LBP feature that the
// writer judges outside the 20 x 16 window.
INSTANTIATE_TEST_SUITE_P(
    BadModels, WriterRefusal,
    ::testing::Values(
        WriterCase{"OneStage", [](CascadeModel& m) { m.stages.resize(1); }, "at least two stages"},
        WriterCase{"MoreStagesThanALoadTakes",
                   [](CascadeModel& m) { m.stages.resize(CascadeLimits::kStages + 1, m.stages[0]); },
                   "The cascade has more than 1000 stages."},
        WriterCase{"MoreWeakClassifiersInAStageThanALoadTakes",
                   [](CascadeModel& m) { m.stages[0].trees.resize(CascadeLimits::kWeakPerStage + 1, m.stages[0].trees[0]); },
                   "Stage 0 has more than 5000 weak classifiers."},
        WriterCase{"NoStage", [](CascadeModel& m) { m.stages.clear(); }, "no stage"},
        WriterCase{"FeatureIndexOutOfRange", [](CascadeModel& m) { m.stages[0].trees[0].nodes[0].featureIndex = 4; },
                   "uses feature 4"},
        WriterCase{"NegativeFeatureIndex", [](CascadeModel& m) { m.stages[0].trees[0].nodes[0].featureIndex = -1; },
                   "uses feature -1"},
        WriterCase{"FourRectangles", [](CascadeModel& m) { m.haarFeatures[2].rects.resize(4, HaarRect{0, 0, 1, 1, 1.f}); },
                   "4 rectangles"},
        WriterCase{"UprightOutside", [](CascadeModel& m) { m.haarFeatures[2].rects[0].x = 15; }, "not inside"},
        WriterCase{"TiltedOutside", [](CascadeModel& m) { m.haarFeatures[3].rects[0].y = 5; }, "not inside"},
        WriterCase{"EmptyStage", [](CascadeModel& m) { m.stages[1].trees.clear(); }, "no weak classifier"},
        WriterCase{"LeafCountMismatch", [](CascadeModel& m) { m.stages[1].trees[0].leaves.pop_back(); }, "leaf values"},
        WriterCase{"NaNLeaf", [](CascadeModel& m) { m.stages[0].trees[0].leaves[0] = std::numeric_limits<float>::quiet_NaN(); },
                   "finite"},
        WriterCase{"InfiniteThreshold",
                   [](CascadeModel& m) { m.stages[0].threshold = std::numeric_limits<float>::infinity(); }, "finite"},
        WriterCase{"TinyWindow", [](CascadeModel& m) { m.width = 2; }, "too small"},
        WriterCase{"LbpGridOutside",
                   [](CascadeModel& m) {
                       m.featureType = FeatureType::Lbp;
                       m.lbpFeatures = {LbpFeature{0, 0, 7, 5}};
                       // Every node of every tree moves to the single LBP feature, so no Haar
                       // index is left.
                       for (Stage& s : m.stages)
                           for (WeakTree& t : s.trees)
                               for (TreeNode& n : t.nodes)
                                   n.featureIndex = 0;
                   },
                   "outside"},
        WriterCase{"ModeNotAWord", [](CascadeModel& m) { m.parameters.mode = "A<B"; }, "plain words"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain file named notafolder stands where the target's folder should be; the write fails and
// the file keeps its x.
TEST(CascadeWriter, AFileWhereTheFolderShouldBeIsRefused)
{
    QTemporaryDir folder;
    writeFile(folder, "notafolder", "x");
    std::string error;
    EXPECT_FALSE(writeCascade(soundHaarModel(), fileIn(folder, "notafolder/cascade.xml"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(fileIn(folder, "notafolder")), "x");
}

// A folder and a named pipe at the target are each refused with an exact message and left as they
// were.
TEST(CascadeWriter, ATargetThatIsNoRegularFileIsRefusedAndKept)
{
    QTemporaryDir folder;
    fs::create_directory(fileIn(folder, "cascade.xml"));
    ASSERT_EQ(::mkfifo(fileIn(folder, "pipe.xml").c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(writeCascade(soundHaarModel(), fileIn(folder, "cascade.xml"), error));
    EXPECT_EQ(error, "Cannot write " + fileIn(folder, "cascade.xml") + ": it is a folder.");
    EXPECT_FALSE(writeCascade(soundHaarModel(), fileIn(folder, "pipe.xml"), error));
    EXPECT_EQ(error, "Cannot write " + fileIn(folder, "pipe.xml") + ": it is not a regular file.");
    EXPECT_TRUE(fs::is_directory(fileIn(folder, "cascade.xml")));
    EXPECT_TRUE(fs::is_fifo(fileIn(folder, "pipe.xml")));
}

// The earlier file is replaced by exactly the text cascadeXmlText gives, and the folder holds one
// entry, so no temporary file stays.
TEST(CascadeWriter, ReplacesAnEarlierCascadeWhole)
{
    QTemporaryDir folder;
    const std::string path = writeFile(folder, "cascade.xml", "earlier cascade");
    std::string error;
    ASSERT_TRUE(writeCascade(soundHaarModel(), path, error)) << error;
    EXPECT_EQ(readFile(path), soundText());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path().toStdString()), fs::directory_iterator()), 1);
}
