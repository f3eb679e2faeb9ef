// The cascade file: what the reader refuses and why, what it reads of Debian's own cascades,
// and numbers written so that they read back as the very same number.
#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"
#include "formats/cascade/testing/CascadeSamples.h"
#include "formats/cascade/testing/CascadeTestFiles.h"

#include <opencv2/core.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using namespace cascade;
using cascade::testfiles::debianCascade;
using cascade::testfiles::replaced;

namespace {

// A sound 20 x 16 Haar cascade of two stages, every feature used: two stumps, then a tree of
// two nodes on an upright and a tilted feature.
CascadeModel soundHaarModel()
{
    // Three features: an upright one, a tilted one, and one that covers the whole 20 x 16 window.
    CascadeModel model;
    model.width = 20;
    model.height = 16;
    model.haarFeatures = {HaarFeature{{{4, 4, 6, 6, -1.f}, {4, 4, 3, 6, 2.f}}, false},
                          HaarFeature{{{8, 0, 6, 6, -1.f}, {8, 2, 3, 3, 4.f}}, true},
                          HaarFeature{{{0, 0, 20, 16, -1.f}, {0, 0, 10, 16, 2.f}}, false}};
    // Node 0 tests feature 2 and goes left to node 1 and right to leaf 0. Node 1 tests feature 1
    // with leaves 1 and 2, so the tree needs three leaves.
    const WeakTree twoNodes{{TreeNode{1, 0, 2, 0.2f, {}}, TreeNode{-1, -2, 1, -0.1f, {}}}, {0.1f, -0.7f, 0.9f}};
    model.stages = {Stage{-0.5f, {makeStump(0, 0.125f, -0.8f, 0.6f), makeStump(1, -0.01f, 0.4f, -0.3f)}},
                    Stage{-0.25f, {twoNodes}}};
    return model;
}

// Checks that the model passes validateCascadeFile, so each refusal below comes from the one
// change its case makes to an otherwise valid file.
std::string soundText()
{
    const CascadeModel model = soundHaarModel();
    EXPECT_EQ(validateCascadeFile(model), "");
    return currentLayoutXml(model);
}

// A refusal case: text builds the file, and reasonContains must appear in the reader's error.
struct ReaderCase {
    const char* name;
    std::function<std::string()> text;
    const char* reasonContains;
};

// Prints a case by its name in test output instead of its raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderRefusal : public ::testing::TestWithParam<ReaderCase> {};

// `levels` empty elements, each inside the one before.
std::string nested(int levels)
{
    // nested(2) gives <deeper><deeper></deeper></deeper>.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<deeper>";
        close += "</deeper>";
    }
    return open + close;
}

// The sound model with its first stage repeated up to `count` stages, as text.
std::string withStages(std::size_t count)
{
    CascadeModel model = soundHaarModel();
    // New stages are copies of stage 0; a count below 2 would drop stages instead.
    model.stages.resize(count, model.stages[0]);
    return currentLayoutXml(model);
}

} // namespace

TEST_P(ReaderRefusal, RefusesWithTheReason)
{
    const ReaderCase c = GetParam();
    CascadeModel model;
    std::string error;
    // Only part of the error is checked, so the wording around the reason may change.
    EXPECT_FALSE(readCascadeText(c.text(), model, error));
    EXPECT_NE(error.find(c.reasonContains), std::string::npos) << error;
}

// The depth cases insert inside cascade, which already sits two levels deep under opencv_storage:
// 63 more make 65, one past 64, and 100000 get the same message. OneStageTooMany uses kStages + 1,
// 1001 stages. NoFeatureParams can reuse an offset found in a fresh soundText because the renamed
// opening tag keeps its length; 16 is the length of </featureParams>. UprightOutsideWindow puts a
// 6-wide rectangle at x 16, ending at 22 in a 20-wide window. LeafUsedTwice points both children
// of node 1 at leaf 1, and ChildPointsBack points its right child at itself.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ReaderRefusal,
    ::testing::Values(
        ReaderCase{"NotXml", [] { return std::string("hello, world\n"); }, "not XML"},
        ReaderCase{"Empty", [] { return std::string(); }, "not XML"},
        ReaderCase{"Yaml", [] { return std::string("%YAML:1.0\n---\ncascade:\n   stageType: BOOST\n"); }, "not XML"},
        ReaderCase{"ZeroByteInTheDeclaration",
                   [] { return replaced(soundText(), "version=", std::string("ver\0sion=", 9)); }, "zero byte"},
        ReaderCase{"BrokenXml", [] { return soundText().substr(0, 700); }, "not well-formed XML"},
        ReaderCase{"NeitherLayout", [] { return replaced(soundText(), "<stageType>BOOST</stageType>", ""); },
                   "neither the current layout's stageType nor the older layout's size"},
        ReaderCase{"NestedDeeperThanAnyCascade", [] { return replaced(soundText(), "<cascade>", "<cascade>" + nested(63)); },
                   "The file nests elements more than 64 levels deep."},
        ReaderCase{"NestedDeepEnoughToOverflowOpenCvsParser",
                   [] { return replaced(soundText(), "<cascade>", "<cascade>" + nested(100000)); },
                   "The file nests elements more than 64 levels deep."},
        ReaderCase{"HundredThousandStages", [] { return withStages(100000); }, "more than 1000 stages"},
        ReaderCase{"OneStageTooMany", [] { return withStages(CascadeLimits::kStages + 1); }, "more than 1000 stages"},
        ReaderCase{"LowerCaseHaar", [] { return replaced(soundText(), ">HAAR<", ">haar<"); }, "\"haar\""},
        ReaderCase{"NotBoost", [] { return replaced(soundText(), ">BOOST<", ">TREE<"); }, "only BOOST"},
        ReaderCase{"NoFeatureParams",
                   [] { return replaced(soundText(), "<featureParams>", "<featureParamz>").replace(
                            soundText().find("</featureParams>"), 16, "</featureParamz>"); },
                   "featureParams"},
        ReaderCase{"LbpCategoryCountForHaar", [] { return replaced(soundText(), "<maxCatCount>0<", "<maxCatCount>256<"); },
                   "maxCatCount"},
        ReaderCase{"NoStages",
                   [] {
                       const std::string t = soundText();
                       // 8 is the length of <stages>, so the empty stages element stays and only
                       // its contents go.
                       const auto a = t.find("<stages>") + 8, b = t.find("</stages>");
                       return t.substr(0, a) + t.substr(b);
                   },
                   "no stage"},
        ReaderCase{"FeatureIndexOutOfRange", [] { return replaced(soundText(), "0 -1 0 0.125", "0 -1 7 0.125"); },
                   "uses feature 7"},
        ReaderCase{"FourRectangles",
                   [] { return replaced(soundText(), "<_>4 4 6 6 -1</_>", "<_>4 4 6 6 -1</_><_>0 0 1 1 1</_><_>1 1 1 1 1</_>"); },
                   "4 rectangles"},
        ReaderCase{"UprightOutsideWindow", [] { return replaced(soundText(), "<_>4 4 6 6 -1</_>", "<_>16 4 6 6 -1</_>"); },
                   "not inside"},
        ReaderCase{"TiltedOutsideWindow", [] { return replaced(soundText(), "<_>8 0 6 6 -1</_>", "<_>5 0 6 6 -1</_>"); },
                   "not inside"},
        ReaderCase{"LeafCountMismatch", [] { return replaced(soundText(), "-0.8 0.6", "-0.8 0.6 0.1"); },
                   "leaf values"},
        ReaderCase{"LeafUsedTwice", [] { return replaced(soundText(), "-1 -2 1 -0.1", "-1 -1 1 -0.1"); },
                   "used twice"},
        ReaderCase{"ChildPointsBack", [] { return replaced(soundText(), "-1 -2 1 -0.1", "-1 1 1 -0.1"); },
                   "points back"},
        ReaderCase{"NoWeakClassifier",
                   [] {
                       std::string t = soundText();
                       // 17 is the length of <weakClassifiers>, so the first stage loses all its
                       // trees but keeps the element.
                       const auto a = t.find("<weakClassifiers>") + 17, b = t.find("</weakClassifiers>");
                       return t.substr(0, a) + t.substr(b);
                   },
                   "no weak classifier"},
        ReaderCase{"NotANumber", [] { return replaced(soundText(), "-0.8 0.6", "-0.8 nonsense"); }, "leaf"},
        ReaderCase{"InfiniteLeaf", [] { return replaced(soundText(), "-0.8 0.6", "-0.8 1e300"); }, "finite"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the missing file's message is checked; the folder only has to be refused.
TEST(CascadeReader, RefusesAMissingFileAndAFolder)
{
    QTemporaryDir folder;
    CascadeModel model;
    std::string error;
    EXPECT_FALSE(readCascade(folder.filePath("none.xml").toStdString(), model, error));
    EXPECT_NE(error.find("No cascade file"), std::string::npos) << error;
    EXPECT_FALSE(readCascade(folder.path().toStdString(), model, error));
}

TEST(CascadeReader, ReadsEveryDebianCascadeOfTheCurrentLayout)
{
    // Three Haar and two LBP cascades, and each failure names its file.
    for (const char* name : {"haarcascade_frontalface_default.xml", "haarcascade_frontalface_alt_tree.xml",
                             "haarcascade_fullbody.xml", "lbpcascade_frontalface.xml", "lbpcascade_silverware.xml"}) {
        CascadeModel model;
        std::string error;
        EXPECT_TRUE(readCascade(debianCascade(name), model, error)) << name << ": " << error;
    }
}

// The older layout (Debian's licence-plate cascade) reads as OpenCV converts it; the older
// layout's tests hold it against OpenCV's own conversion.
TEST(CascadeReader, ReadsTheOlderLayout)
{
    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(debianCascade("haarcascade_licence_plate_rus_16stages.xml"), model, error)) << error;
    EXPECT_EQ(model.layout, CascadeLayout::Older);
    EXPECT_EQ(model.stages.size(), 16u);
    EXPECT_EQ(model.width, 64);
    EXPECT_EQ(model.height, 16);
    EXPECT_EQ(model.haarFeatures.size(), 91u);
}

TEST(CascadeWriter, FloatsReadBackAsTheSameFloat)
{
    // A fixed seed gives the same 20000 values on each run. Exponents are integers from -8 to 7
    // with Gaussian mantissas, so the values span many magnitudes.
    cv::RNG rng(3);
    for (int i = 0; i < 20000; ++i) {
        const auto mantissa = static_cast<float>(rng.gaussian(1.0));
        const auto exponent = static_cast<float>(rng.uniform(-8, 8));
        const float value = mantissa * std::pow(10.f, exponent);
        const std::string text = floatText(value);
        // The text, parsed as a double and narrowed, must give the very same float.
        ASSERT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), value) << text;
    }
    // Simple values are written in their shortest form, and doubles use a two-digit exponent.
    EXPECT_EQ(floatText(0.75f), "0.75");
    EXPECT_EQ(doubleText(4.12e-5), "4.12e-05");
}

// The size limits are part of the file's rule, not of soundness: what cannot be loaded is never
// written, yet a model in training may grow past them.
TEST(CascadeLimits, EveryLimitIsPartOfTheFileRuleButNotOfSoundness)
{
    // 1001 one-tree stages are sound as a model but refused as a file, while exactly 1000 pass the
    // file rule.
    const CascadeModel tooLarge = samples::chainCascade(CascadeLimits::kStages + 1, 1);
    EXPECT_EQ(validateCascade(tooLarge), "");
    EXPECT_EQ(validateCascadeFile(tooLarge), "The cascade has more than 1000 stages.");
    EXPECT_EQ(validateCascadeFile(samples::chainCascade(CascadeLimits::kStages, 1)), "");
}
