// Cascades in OpenCV's older layout (stages of trees whose nodes carry their own feature), as
// Debian's licence-plate cascade and every cascade of the old training tools have it: read as
// OpenCV converts them. Detection's load of them is tested with detection.
#include "formats/cascade/testing/CascadeTestFiles.h"

#include <opencv2/objdetect.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

using namespace cascade;
using namespace cascade::testfiles;

namespace {

// One parameter case: name becomes the test name's suffix, and text builds the file's contents
// only when the test runs.
struct OlderFile {
    const char* name;
    std::function<std::string()> text;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OlderFile& c, std::ostream* os)
{
    *os << c.name;
}

// Debian's older-layout file as it is and with a weightless third rectangle, then two
// current-layout cascades rewritten in the older layout and cut to 30 and 20 stages, for node
// children and tilted features.
const OlderFile kOlderFiles[] = {
    {"LicencePlate", [] { return readFile(kLicencePlate); }},
    {"LicencePlateWithAWeightlessThirdRectangle", plateWithAWeightlessThirdRectangle},
    {"EyeTreesWithNodeChildren", [] { return inTheOlderLayout("haarcascade_eye_tree_eyeglasses.xml", 30); }},
    {"CatFaceWithTiltedFeatures", [] { return inTheOlderLayout("haarcascade_frontalcatface_extended.xml", 20); }},
};

// Compares two models field by field with exact float equality; the size ASSERTs end only this
// helper, so the loops never index past the shorter vector.
void expectSameCascade(const CascadeModel& ours, const CascadeModel& opencvs)
{
    EXPECT_EQ(ours.width, opencvs.width);
    EXPECT_EQ(ours.height, opencvs.height);
    EXPECT_EQ(ours.featureType, opencvs.featureType);
    ASSERT_EQ(ours.haarFeatures.size(), opencvs.haarFeatures.size());
    for (std::size_t f = 0; f < ours.haarFeatures.size(); ++f) {
        const HaarFeature& a = ours.haarFeatures[f];
        const HaarFeature& b = opencvs.haarFeatures[f];
        EXPECT_EQ(a.tilted, b.tilted) << "feature " << f;
        ASSERT_EQ(a.rects.size(), b.rects.size()) << "feature " << f;
        for (std::size_t r = 0; r < a.rects.size(); ++r)
            EXPECT_EQ(std::tie(a.rects[r].x, a.rects[r].y, a.rects[r].w, a.rects[r].h, a.rects[r].weight),
                      std::tie(b.rects[r].x, b.rects[r].y, b.rects[r].w, b.rects[r].h, b.rects[r].weight))
                << "feature " << f << ", rectangle " << r;
    }
    ASSERT_EQ(ours.stages.size(), opencvs.stages.size());
    for (std::size_t s = 0; s < ours.stages.size(); ++s) {
        EXPECT_EQ(ours.stages[s].threshold, opencvs.stages[s].threshold) << "stage " << s;
        ASSERT_EQ(ours.stages[s].trees.size(), opencvs.stages[s].trees.size()) << "stage " << s;
        for (std::size_t t = 0; t < ours.stages[s].trees.size(); ++t) {
            const WeakTree& a = ours.stages[s].trees[t];
            const WeakTree& b = opencvs.stages[s].trees[t];
            EXPECT_EQ(a.leaves, b.leaves) << "stage " << s << ", tree " << t;
            ASSERT_EQ(a.nodes.size(), b.nodes.size()) << "stage " << s << ", tree " << t;
            for (std::size_t n = 0; n < a.nodes.size(); ++n)
                EXPECT_EQ(std::tie(a.nodes[n].left, a.nodes[n].right, a.nodes[n].featureIndex, a.nodes[n].threshold),
                          std::tie(b.nodes[n].left, b.nodes[n].right, b.nodes[n].featureIndex, b.nodes[n].threshold))
                    << "stage " << s << ", tree " << t << ", node " << n;
        }
    }
}

class OlderLayout : public ::testing::TestWithParam<OlderFile> {};

} // namespace

TEST(CascadeOlderLayout, TheLicencePlateCascadeReadsWhole)
{
    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(kLicencePlate, model, error)) << error;
    EXPECT_EQ(model.layout, CascadeLayout::Older);
    EXPECT_EQ(model.width, 64);
    EXPECT_EQ(model.height, 16);
    // Asserted, not just expected, because stages[0] is read below.
    ASSERT_EQ(model.stages.size(), 16u);
    std::size_t trees = 0;
    for (const Stage& stage : model.stages)
        trees += stage.trees.size();
    EXPECT_EQ(trees, 91u);
    EXPECT_EQ(model.haarFeatures.size(), 91u); // one per node, as OpenCV converts it
    EXPECT_FLOAT_EQ(model.stages[0].threshold, -2.0683259963989258f);
}

// OpenCV's own conversion (CascadeClassifier::convert, what its load does with such a file),
// read back, is the very cascade our reading gives.
TEST_P(OlderLayout, ReadsAsOpenCvConvertsIt)
{
    // The folder holds both the older file and OpenCV's converted copy and is removed at the end
    // of the test.
    QTemporaryDir folder;
    const std::string older = writeFile(folder, "older.xml", GetParam().text());
    const std::string converted = folder.filePath("converted.xml").toStdString();
    // OpenCV writes the cascade again in the current layout, and our reader then reads both files.
    ASSERT_TRUE(cv::CascadeClassifier::convert(older, converted));

    CascadeModel ours, opencvs;
    std::string error;
    ASSERT_TRUE(readCascade(older, ours, error)) << error;
    ASSERT_TRUE(readCascade(converted, opencvs, error)) << error;
    // The layouts differ, so the comparison below sets two reading paths against each other, not
    // one file against itself.
    EXPECT_EQ(ours.layout, CascadeLayout::Older);
    EXPECT_EQ(opencvs.layout, CascadeLayout::Current);
    expectSameCascade(ours, opencvs);
}

// Names each instance by its case, so a failure shows which file it was.
INSTANTIATE_TEST_SUITE_P(CascadeOlderLayout, OlderLayout, ::testing::ValuesIn(kOlderFiles),
                         [](const auto& info) { return std::string(info.param.name); });
