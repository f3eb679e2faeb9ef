// The acceptance: a cascade trained on a generated set finds the object on held-out images
// when OpenCV runs it as the analyzers do.
#include "TrainingFixture.h"

#include <gtest/gtest.h>

using namespace quellar::testing;

namespace {

struct DetectionCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
};

class Detection : public ::testing::TestWithParam<DetectionCase> {};

} // namespace

TEST_P(Detection, FindsHeldOutObjectsWithFewFalseHits)
{
    const DetectionCase c = GetParam();
    TempFolder folder;
    synth::SynthOptions synthOptions;
    synthOptions.seed = 7;
    synthOptions.positives = 200;
    synthOptions.negatives = 240;
    synthOptions.tests = 40;
    synthOptions.minObjectWidth = 24;
    synthOptions.maxObjectWidth = 64;
    // Two slightly shifted and scaled marks per object, as an operator's marks would vary.
    const TrainingSet set = makeTrainingSet(folder.path(), synthOptions, 16, 16, 2, 0.04);
    auto options = c.options;
    // A small negative set runs out of hard windows long before the usual break value would
    // stop training, so training goes on until it does.
    options.insert(options.end(), {{"-numPos", std::to_string(set.samples * 9 / 10)},
                                   {"-numNeg", "400"},
                                   {"-numStages", "20"},
                                   {"-maxFalseAlarmRate", "0.5"},
                                   {"-minHitRate", "0.995"},
                                   {"-acceptanceRatioBreakValue", "0"}});
    const RunOutput run = runQuellar(quellarArguments(folder.file("data"), set.vecPath, set.synth.negativeListPath, options));
    ASSERT_EQ(run.exitCode, 0) << (run.lines.empty() ? std::string() : run.lines.back());
    const DetectionScore score = scoreDetection(folder.file("data/cascade.xml"), set.synth.tests);
    std::string ending;
    for (const std::string& line : run.lines)
        if (line.rfind("Training ends:", 0) == 0 || line.rfind("<ACCEPTANCERATIO>", 0) == 0)
            ending += "\n" + line;
    RecordProperty("found", score.found);
    RecordProperty("objects", score.objects);
    RecordProperty("falseHits", score.falseHits);
    // The limits rest on the sets of seeds 1, 2, 3, 4 and 7 trained with every case below
    // (built with clang, and with GCC for seeds 2, 3 and 7: the same sets, the same figures):
    // the cases found at least 0.885 of the objects (54 of 61) and made at most 12 false hits
    // on 40 images (0.3 per image). The limits leave about five objects and eight false hits
    // beyond the worst seen; a cascade that fails to learn the object misses most of them or
    // hits the backgrounds everywhere.
    EXPECT_GE(score.objects, 40);
    EXPECT_GE(score.foundShare(), 0.8) << score.found << " of " << score.objects << ending;
    EXPECT_LE(score.falseHitsPerImage(), 0.5) << score.falseHits << " false hits on " << score.images << " images" << ending;
}

INSTANTIATE_TEST_SUITE_P(GentleStumps, Detection,
                         ::testing::Values(DetectionCase{"HaarBasic", {{"-featureType", "HAAR"}, {"-mode", "BASIC"}}},
                                           DetectionCase{"HaarAll", {{"-featureType", "HAAR"}, {"-mode", "ALL"}}},
                                           DetectionCase{"Lbp", {{"-featureType", "LBP"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(OtherBoosts, Detection,
                         ::testing::Values(DetectionCase{"HaarCoreDiscreteStumps",
                                                         {{"-featureType", "HAAR"}, {"-mode", "CORE"}, {"-bt", "DAB"}}},
                                           DetectionCase{"HaarAllRealDepth2",
                                                         {{"-featureType", "HAAR"}, {"-mode", "ALL"}, {"-bt", "RAB"}, {"-maxDepth", "2"}}},
                                           DetectionCase{"LbpLogitDepth2", {{"-featureType", "LBP"}, {"-bt", "LB"}, {"-maxDepth", "2"}}},
                                           DetectionCase{"HaarBasicGentleDepth3",
                                                         {{"-featureType", "HAAR"}, {"-mode", "BASIC"}, {"-maxDepth", "3"}}}),
                         [](const auto& info) { return std::string(info.param.name); });
