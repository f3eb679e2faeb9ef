// Cascade files that crashed or stalled every detecting program: XML nested deep enough to
// overflow OpenCV's parser, and cascades so large that its reader took minutes. Both readers
// (detection's load, and the cascade file's own reader, which Brix Quellar uses) refuse them
// with the reason, and detection loads what lies at the limits.
#include "CascadeTestFiles.h"

#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlWriter.h"
#include "formats/cascade/testing/CascadeSamples.h"

#include <functional>
#include <string>

using namespace cascade;
using namespace detection;
using cascade::testfiles::writeFile;

namespace {

using L = CascadeLimits;
using X = CascadeXmlLimits;

std::string text(const CascadeModel& model)
{
    return currentLayoutXml(model);
}

// A small sound cascade whose <cascade> element holds a chain of empty elements, so that the
// file nests `depth` levels deep in all. OpenCV and the reader pass over elements they do not
// know.
std::string nestedCascade(std::size_t depth)
{
    std::string open, close;
    for (std::size_t level = 3; level <= depth; ++level) {
        open += "<deeper>";
        close += "</deeper>";
    }
    std::string cascade = text(samples::chainCascade(2, 1));
    cascade.insert(cascade.find("<cascade>") + 9, open + close);
    return cascade;
}

// A small sound cascade with an element of `count` attributes.
std::string cascadeWithAttributes(std::size_t count)
{
    std::string element = "<note";
    for (std::size_t i = 0; i < count; ++i)
        element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    std::string cascade = text(samples::chainCascade(2, 1));
    return cascade.insert(cascade.find("<stageType>"), element + ">1</note>");
}

// `trees` trees of `nodes` nodes whose nodes share 100 features.
CascadeModel sharingFeatures(std::size_t stages, std::size_t trees, std::size_t nodes)
{
    CascadeModel model = samples::chainCascade(stages, trees, nodes);
    model.haarFeatures.resize(100);
    for (Stage& stage : model.stages)
        for (WeakTree& tree : stage.trees)
            for (TreeNode& node : tree.nodes)
                node.featureIndex %= 100;
    return model;
}

struct FileCase {
    const char* name;
    std::function<std::string()> text;
    const char* reason; // for a refusal; empty for a file that loads
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class PastTheLimits : public ::testing::TestWithParam<FileCase> {};
class AtTheLimits : public ::testing::TestWithParam<FileCase> {};

} // namespace

TEST_P(PastTheLimits, IsRefusedByBothReadersWithTheReason)
{
    detection::testfiles::expectRefusedByBothReaders(GetParam().text(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    CascadeLimits, PastTheLimits,
    ::testing::Values(
        FileCase{"NestedOneLevelTooDeep", [] { return nestedCascade(X::kNesting + 1); },
                 "The file nests elements more than 64 levels deep."},
        // About 25,000 levels overflowed the stack of OpenCV's parser, in every program.
        FileCase{"NestedDeepEnoughToOverflowOpenCvsParser", [] { return samples::nestedXml(100000); },
                 "The file nests elements more than 64 levels deep."},
        FileCase{"OneStageTooMany", [] { return text(samples::chainCascade(L::kStages + 1, 1)); },
                 "The cascade has more than 1000 stages."},
        // OpenCV's reader took minutes over these.
        FileCase{"HundredThousandStages", [] { return text(sharingFeatures(100000, 1, 1)); },
                 "The cascade has more than 1000 stages."},
        FileCase{"OneWeakClassifierTooManyInAStage", [] { return text(samples::chainCascade(1, L::kWeakPerStage + 1)); },
                 "A stage has more than 5000 weak classifiers."},
        FileCase{"OneWeakClassifierTooManyInAll", [] { return text(samples::chainCascade(5, 4001)); },
                 "The cascade has more than 20000 weak classifiers."},
        FileCase{"OneNodeTooManyInATree", [] { return text(samples::chainCascade(2, 1, L::kNodesPerTree + 1)); },
                 "Stage 0, tree 0 has more than 1024 nodes."},
        FileCase{"TooManyNodesInAll", [] { return text(sharingFeatures(49, 1, 1024)); },
                 "The cascade has more than 50000 nodes."},
        FileCase{"OneFeatureTooMany",
                 [] {
                     CascadeModel model = samples::chainCascade(2, 1);
                     model.haarFeatures.resize(L::kFeatures + 1, model.haarFeatures[0]);
                     return text(model);
                 },
                 "The cascade has more than 50000 features."},
        FileCase{"TooManyElementsAndValues",
                 [] {
                     std::string xml = "<?xml version=\"1.0\"?>\n<opencv_storage><cascade>";
                     for (std::size_t i = 0; i < X::kValues / 2; ++i)
                         xml += "<_>1</_>";
                     return xml + "</cascade></opencv_storage>\n";
                 },
                 "The file holds more than 2000000 elements and values."},
        FileCase{"OneAttributeTooMany", [] { return cascadeWithAttributes(X::kAttributes + 1); },
                 "An element has more than 16 attributes."},
        // Repeated attributes were looked for among all before: 100,000 of them took minutes.
        FileCase{"HundredThousandAttributes", [] { return cascadeWithAttributes(100000); },
                 "An element has more than 16 attributes."},
        FileCase{"OlderLayoutWithOneStageTooMany",
                 [] { return samples::olderLayoutXml(samples::chainCascade(L::kStages + 1, 1)); },
                 "The cascade has more than 1000 stages."},
        FileCase{"OlderLayoutWithOneTreeTooManyInAStage",
                 [] { return samples::olderLayoutXml(samples::chainCascade(1, L::kWeakPerStage + 1)); },
                 "A stage has more than 5000 weak classifiers."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(AtTheLimits, LoadsAndDetects)
{
    const FileCase& c = GetParam();
    QTemporaryDir folder;
    cv::CascadeClassifier classifier;
    const CascadeLoad load = loadCascade(classifier, QString::fromStdString(writeFile(folder, "cascade.xml", c.text())));
    ASSERT_TRUE(load.loaded()) << load.message;
    Detections detections;
    EXPECT_TRUE(detectObjects(classifier, cv::Mat(60, 80, CV_8UC1, cv::Scalar(90)), 1.2, 0, detections));
}

INSTANTIATE_TEST_SUITE_P(
    CascadeLimits, AtTheLimits,
    ::testing::Values(FileCase{"NestedAsDeepAsAllowed", [] { return nestedCascade(X::kNesting); }, ""},
                      FileCase{"AsManyStagesAsAllowed", [] { return text(samples::chainCascade(L::kStages, 1)); }, ""},
                      FileCase{"AsManyWeakClassifiersInAStageAsAllowed",
                               [] { return text(samples::chainCascade(1, L::kWeakPerStage)); }, ""},
                      FileCase{"ATreeOfAsManyNodesAsAllowed",
                               [] { return text(samples::chainCascade(2, 1, L::kNodesPerTree)); }, ""},
                      FileCase{"AsManyAttributesAsAllowed", [] { return cascadeWithAttributes(X::kAttributes); }, ""},
                      FileCase{"OlderLayoutWithAsManyStagesAsAllowed",
                               [] { return samples::olderLayoutXml(samples::chainCascade(L::kStages, 1)); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file far past the limits is refused once the part read passes them: what lies beyond (here
// a zero byte at its end, which the check of a whole text reports first) is never read.
TEST(CascadeLimits, AFileFarPastTheLimitsIsRefusedBeforeItsEndIsRead)
{
    const std::string bytes = text(sharingFeatures(20000, 1, 1)) + std::string(1, '\0');
    ASSERT_GT(bytes.size(), 2u << 20);
    CascadeModel model;
    std::string error;
    EXPECT_FALSE(readCascadeText(bytes, model, error));
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;

    QTemporaryDir folder;
    cv::CascadeClassifier classifier;
    const CascadeLoad load = loadCascade(classifier, QString::fromStdString(writeFile(folder, "cascade.xml", bytes)));
    EXPECT_EQ(load.status, CascadeLoad::Status::Unparsable);
    EXPECT_EQ(load.message, "The cascade has more than 1000 stages.");
    EXPECT_TRUE(classifier.empty());
}
