// Brix Quellar's command line: defaults for empty or absent values, exact words, ranges and
// the shared option errors.
#include "tools/common/ToolProtocol.h"
#include "tools/quellar/TrainingOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cascade;
using namespace quellar;

namespace {

// Starts from the five required options and sets one option: an option already there gets its
// value replaced, and any other is appended with the value. For example, withValue("-numPos", "0")
// gives "-numPos 0", while withValue("-mode", "all") adds "-mode all".
std::vector<std::string> withValue(const std::string& name, const std::string& value)
{
    std::vector<std::string> arguments = {"-data", "out", "-vec", "pos.vec", "-bg", "neg.txt", "-numPos", "90",
                                          "-numNeg", "100"};
    // In the base list, names sit at even positions and no value equals a name, so a found name is
    // always followed by its value.
    const auto it = std::find(arguments.begin(), arguments.end(), name);
    if (it != arguments.end()) {
        *(it + 1) = value;
    } else {
        arguments.push_back(name);
        arguments.push_back(value);
    }
    return arguments;
}

} // namespace

TEST(TrainingOptions, TheTrainersCommandLineIsRead)
{
    // This is the full list in the trainer's form. It has paths with spaces, a rate padded with
    // spaces that must still read as 0.995, and a buffer size of 0, which is allowed.
    const std::vector<std::string> arguments = {
        "-safe", "1", "-acceptanceRatioBreakValue", "4.12e-5", "-maxWeakCount", "50", "-weightTrimRate", ".9",
        "-maxDepth", "1", "-bt", "GAB", "-featureType", "LBP", "-data", "C:/out", "-vec", "pos list.vec",
        "-bg", "C:/neg list.txt", "-minHitRate", " .995 ", "-numPos", "13", "-numNeg", "3", "-maxFalseAlarmRate", ".4",
        "-w", "20", "-h", "32", "-mode", "CORE", "-precalcValBufSize", "256", "-precalcIdxBufSize", "0"};
    const OptionsResult r = parseTrainingOptions(arguments);
    ASSERT_TRUE(r.ok) << r.error;
    const TrainingOptions& o = r.options;
    EXPECT_EQ(o.dataFolder, "C:/out");
    EXPECT_EQ(o.vecPath, "pos list.vec");
    EXPECT_EQ(o.negativeListPath, "C:/neg list.txt");
    EXPECT_EQ(o.maxWeakCount, 50);
    EXPECT_DOUBLE_EQ(o.weightTrimRate, 0.9);
    EXPECT_EQ(o.featureType, FeatureType::Lbp);
    EXPECT_DOUBLE_EQ(o.minHitRate, 0.995);
    EXPECT_EQ(o.numPos, 13);
    EXPECT_EQ(o.numNeg, 3);
    EXPECT_DOUBLE_EQ(o.maxFalseAlarmRate, 0.4);
    EXPECT_EQ(o.width, 20);
    EXPECT_EQ(o.height, 32);
    EXPECT_EQ(o.mode, HaarMode::Core);
    EXPECT_EQ(o.precalcValBufSizeMiB, 256);
    EXPECT_EQ(o.precalcIdxBufSizeMiB, 0);
    EXPECT_DOUBLE_EQ(o.acceptanceRatioBreakValue, 4.12e-5);
    // -numStages and -seed are absent here, so these are their defaults.
    EXPECT_EQ(o.numStages, 20);
    EXPECT_EQ(o.seed, 1u);
    // Only the two options the trainer never passes fall back, each with a line.
    EXPECT_EQ(r.defaultLines.size(), 2u);
}

TEST(TrainingOptions, EveryBoostTypeAndDepthIsTrained)
{
    const std::pair<const char*, BoostType> words[] = {
        {"GAB", BoostType::Gentle}, {"DAB", BoostType::Discrete}, {"RAB", BoostType::Real}, {"LB", BoostType::Logit}};
    for (const auto& [word, type] : words) {
        // Each word must give its enum value, and cascadeParameters must map it back to the same
        // word.
        const OptionsResult r = parseTrainingOptions(withValue("-bt", word));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.boostType, type);
        EXPECT_STREQ(r.options.cascadeParameters().boostType.c_str(), word);
    }
    // Every depth from 1 to 8 is accepted and passed on; 0 and 9 are the range errors in the table
    // below.
    for (int depth = 1; depth <= 8; ++depth) {
        const OptionsResult r = parseTrainingOptions(withValue("-maxDepth", std::to_string(depth)));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.cascadeParameters().maxDepth, depth);
    }
}

// The words the trainer passes for the index it stores: word k of each shared list is choice k.
TEST(TrainingOptions, TheSharedWordsReadAsTheTrainersChoices)
{
    namespace protocol = toolcommon::protocol;
    const HaarMode modes[] = {HaarMode::All, HaarMode::Core, HaarMode::Basic};
    // The size check ties the shared word list to this enum list. A word added to only one of them
    // fails here, not in the index loop.
    ASSERT_EQ(std::size(protocol::kModeWords), std::size(modes));
    for (std::size_t k = 0; k < std::size(modes); ++k) {
        const OptionsResult r = parseTrainingOptions(withValue("-mode", protocol::kModeWords[k]));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.mode, modes[k]) << k;
    }
    const FeatureType features[] = {FeatureType::Haar, FeatureType::Lbp};
    ASSERT_EQ(std::size(protocol::kFeatureTypeWords), std::size(features));
    for (std::size_t k = 0; k < std::size(features); ++k) {
        const OptionsResult r = parseTrainingOptions(withValue("-featureType", protocol::kFeatureTypeWords[k]));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.featureType, features[k]) << k;
    }
    const BoostType boosts[] = {BoostType::Gentle, BoostType::Discrete, BoostType::Real, BoostType::Logit};
    ASSERT_EQ(std::size(protocol::kBoostTypeWords), std::size(boosts));
    for (std::size_t k = 0; k < std::size(boosts); ++k) {
        const OptionsResult r = parseTrainingOptions(withValue("-bt", protocol::kBoostTypeWords[k]));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.boostType, boosts[k]) << k;
    }

    // Every option the trainer passes is known, each with an empty value but the required ones.
    std::vector<std::string> arguments = withValue("-safe", protocol::kSafeValue);
    for (const char* name : protocol::kQuellarOptions)
        if (std::find(arguments.begin(), arguments.end(), std::string("-") + name) == arguments.end())
            arguments.insert(arguments.end(), {std::string("-") + name, ""});
    const OptionsResult r = parseTrainingOptions(arguments);
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(TrainingOptions, EmptyValuesMeanTheSettingsDefaultsWithALineEach)
{
    std::vector<std::string> arguments = {"-data", "out", "-vec", "pos.vec", "-bg", "neg.txt", "-numPos", "9",
                                          "-numNeg", "10"};
    // These are the 13 options that take a value and are not required; each is given an empty
    // value.
    for (const char* name : {"-maxWeakCount", "-weightTrimRate", "-maxDepth", "-bt", "-featureType", "-minHitRate",
                             "-maxFalseAlarmRate", "-w", "-h", "-mode", "-precalcValBufSize", "-precalcIdxBufSize",
                             "-acceptanceRatioBreakValue"}) {
        arguments.push_back(name);
        arguments.push_back("");
    }
    const OptionsResult r = parseTrainingOptions(arguments);
    ASSERT_TRUE(r.ok) << r.error;
    const TrainingOptions& o = r.options;
    EXPECT_EQ(o.maxWeakCount, 100);
    EXPECT_DOUBLE_EQ(o.weightTrimRate, 0.95);
    EXPECT_EQ(o.maxDepth, 1);
    EXPECT_EQ(o.boostType, BoostType::Gentle);
    EXPECT_EQ(o.featureType, FeatureType::Haar);
    EXPECT_DOUBLE_EQ(o.minHitRate, 0.999);
    EXPECT_DOUBLE_EQ(o.maxFalseAlarmRate, 0.3);
    // An empty -w or -h means 24 pixels.
    EXPECT_EQ(o.width, 24);
    EXPECT_EQ(o.height, 24);
    EXPECT_EQ(o.mode, HaarMode::All);
    EXPECT_EQ(o.precalcValBufSizeMiB, 1024);
    EXPECT_EQ(o.precalcIdxBufSizeMiB, 1024);
    EXPECT_DOUBLE_EQ(o.acceptanceRatioBreakValue, 4.12e-5);
    // The 15 lines are one for each of the 13 empty values plus two for absent options, one of
    // them -numStages.
    ASSERT_EQ(r.defaultLines.size(), 15u);
    EXPECT_NE(std::find(r.defaultLines.begin(), r.defaultLines.end(), "-maxWeakCount is empty; using the default 100."),
              r.defaultLines.end());
    EXPECT_NE(std::find(r.defaultLines.begin(), r.defaultLines.end(), "-mode is empty; using the default ALL."),
              r.defaultLines.end());
    EXPECT_NE(std::find(r.defaultLines.begin(), r.defaultLines.end(), "-numStages is not given; using the default 20."),
              r.defaultLines.end());
}

// A command line and the exact error text it must produce.
struct OptionErrorCase {
    std::vector<std::string> arguments;
    const char* error;
};

class OptionErrors : public ::testing::TestWithParam<OptionErrorCase> {};

TEST_P(OptionErrors, NameTheOption)
{
    // The messages are compared exactly, so rewording an error in the parser means changing this
    // table.
    const OptionsResult r = parseTrainingOptions(GetParam().arguments);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().error);
}

// The table pins the range bounds: -minHitRate excludes 0 but allows 1, -maxFalseAlarmRate
// excludes 1, -w and -h run from 3 to 999, and word options are case-sensitive. A negative break
// value is printed in the parser's own format (-1e-05), not as typed. The first case leaves out
// -data, and the last few cover a repeated option, a name with no value, and -numThreads bounds.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionErrors,
    ::testing::Values(
        OptionErrorCase{{"-vec", "v", "-bg", "b", "-numPos", "1", "-numNeg", "1"}, "-data is missing."},
        OptionErrorCase{withValue("-vec", ""), "-vec is empty."},
        OptionErrorCase{withValue("-numPos", "0"), "-numPos 0 is out of range (1 to 2147483647)."},
        OptionErrorCase{withValue("-numNeg", ""), "-numNeg is empty."},
        OptionErrorCase{withValue("-numPos", "12x"), "-numPos \"12x\" is not a whole number."},
        OptionErrorCase{withValue("-minHitRate", "abc"), "-minHitRate \"abc\" is not a number."},
        OptionErrorCase{withValue("-minHitRate", "0"), "-minHitRate 0 is out of range (above 0, at most 1)."},
        OptionErrorCase{withValue("-maxFalseAlarmRate", "1"), "-maxFalseAlarmRate 1 is out of range (above 0, below 1)."},
        OptionErrorCase{withValue("-weightTrimRate", "1.5"), "-weightTrimRate 1.5 is out of range (above 0, at most 1)."},
        OptionErrorCase{withValue("-w", "2"), "-w 2 is out of range (3 to 999)."},
        OptionErrorCase{withValue("-h", "1000"), "-h 1000 is out of range (3 to 999)."},
        OptionErrorCase{withValue("-maxDepth", "0"), "-maxDepth 0 is out of range (1 to 8)."},
        OptionErrorCase{withValue("-maxDepth", "9"), "-maxDepth 9 is out of range (1 to 8)."},
        OptionErrorCase{withValue("-maxDepth", "x"), "-maxDepth \"x\" is not a whole number."},
        OptionErrorCase{withValue("-maxWeakCount", "0"), "-maxWeakCount 0 is out of range (1 to 2147483647)."},
        OptionErrorCase{withValue("-bt", "gab"), "-bt \"gab\" is not one of GAB, DAB, RAB, LB."},
        OptionErrorCase{withValue("-featureType", "LPB"), "-featureType \"LPB\" is not one of HAAR, LBP."},
        OptionErrorCase{withValue("-mode", "all"), "-mode \"all\" is not one of ALL, CORE, BASIC."},
        OptionErrorCase{withValue("-numStages", "1"), "-numStages 1 is out of range (2 to 100)."},
        OptionErrorCase{withValue("-precalcValBufSize", "-1"), "-precalcValBufSize -1 is out of range (at least 0)."},
        OptionErrorCase{withValue("-acceptanceRatioBreakValue", "-1e-5"),
                        "-acceptanceRatioBreakValue -1e-05 is out of range (at least 0)."},
        OptionErrorCase{withValue("-numThreadz", "2"), "Unknown option \"-numThreadz\"."},
        OptionErrorCase{{"-data", "a", "-data", "b"}, "-data is given more than once."},
        OptionErrorCase{{"-data", "a", "-vec"}, "-vec needs a value."},
        OptionErrorCase{withValue("-numThreads", "0"), "-numThreads 0 is out of range (1 to 4096)."},
        OptionErrorCase{withValue("-numThreads", "-2"), "-numThreads -2 is out of range (1 to 4096)."},
        OptionErrorCase{withValue("-numThreads", "two"), "-numThreads \"two\" is not a whole number."}));

// "-h" followed by a value is the sample height, as the trainer passes it; alone, or with no
// argument at all, the command line asks for the usage text.
TEST(TrainingOptions, HeightOrUsage)
{
    // With other options present, "-h 24" is the height, not a request for usage.
    const auto withHeight = withValue("-h", "24");
    EXPECT_FALSE(asksForUsage(withHeight));
    const OptionsResult r = parseTrainingOptions(withValue("-h", "40"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.height, 40);
    // "-h" with a value alone is still a height; parsing then stops at the first missing required
    // option.
    EXPECT_FALSE(asksForUsage({"-h", "24"}));
    EXPECT_EQ(parseTrainingOptions({"-h", "24"}).error, "-data is missing.");

    // An empty list, a lone -h, -help and --help each ask for usage.
    for (const std::vector<std::string>& asks : std::vector<std::vector<std::string>>{{}, {"-h"}, {"-help"}, {"--help"}})
        EXPECT_TRUE(asksForUsage(asks)) << asks.size();
}

// The defaults the usage text names are the ones a run takes.
TEST(TrainingOptions, UsageNamesTheDefaultsARunTakes)
{
    // Setting -numPos to 90 leaves the base list unchanged, so every option that is not required
    // takes its default.
    const OptionsResult r = parseTrainingOptions(withValue("-numPos", "90"));
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> lines = usageLines();
    // A usage line is found by two leading spaces, the option and its placeholder, and a space. If
    // no line matches, the empty string makes the check below fail.
    const auto lineOf = [&lines](const std::string& lead) {
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&lead](const std::string& line) { return line.rfind("  " + lead + " ", 0) == 0; });
        return it == lines.end() ? std::string() : *it;
    };
    const auto endsWith = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    const TrainingOptions& o = r.options;
    // Whole-number defaults are built from the parsed options, so the usage text must match what a
    // run uses. Rates and words are fixed text and are checked against the options below.
    const std::pair<std::string, std::string> defaults[] = {
        {"-numStages <count>", "(default " + std::to_string(o.numStages) + ")"},
        {"-w <width>", "(default " + std::to_string(o.width) + ")"},
        {"-h <height>", "(default " + std::to_string(o.height) + ")"},
        {"-maxDepth <depth>", "(default " + std::to_string(o.maxDepth) + ")"},
        {"-maxWeakCount <count>", "(default " + std::to_string(o.maxWeakCount) + ")"},
        {"-minHitRate <rate>", "(default 0.999)"},
        {"-maxFalseAlarmRate <rate>", "(default 0.3)"},
        {"-weightTrimRate <rate>", "(default 0.95)"},
        {"-acceptanceRatioBreakValue <ratio>", "(default 4.12e-05)"},
        {"-precalcValBufSize <MiB>", "(default " + std::to_string(o.precalcValBufSizeMiB) + ")"},
        {"-precalcIdxBufSize <MiB>", "(default " + std::to_string(o.precalcIdxBufSizeMiB) + ")"},
        {"-seed <number>", "(default " + std::to_string(o.seed) + ")"},
        {"-featureType <HAAR|LBP>", "(default HAAR)"},
        {"-mode <ALL|CORE|BASIC>", "(default ALL)"},
        {"-bt <GAB|DAB|RAB|LB>", "(default GAB)"},
    };
    for (const auto& [lead, end] : defaults)
        EXPECT_TRUE(endsWith(lineOf(lead), end)) << lead << ": " << lineOf(lead);
    // These are exact double comparisons: the parsed default must be the very value the usage text
    // names.
    EXPECT_EQ(o.minHitRate, 0.999);
    EXPECT_EQ(o.maxFalseAlarmRate, 0.3);
    EXPECT_EQ(o.weightTrimRate, 0.95);
    // The usage text writes this value as 4.12e-05.
    EXPECT_EQ(o.acceptanceRatioBreakValue, 4.12e-5);
    EXPECT_EQ(o.featureType, FeatureType::Haar);
    EXPECT_EQ(o.mode, HaarMode::All);
    EXPECT_EQ(o.boostType, BoostType::Gentle);
}
