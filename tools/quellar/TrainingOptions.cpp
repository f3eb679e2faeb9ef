/*
 * Turns the trainer's command line into TrainingOptions and back into text. parseTrainingOptions
 * first passes the known option names to ToolOptions, then reads each option in a fixed order
 * through OptionReader. The reader writes into one OptionsResult: a note in defaultLines for each
 * option left at its default, and only the first error, so the order of reads decides which error
 * is reported. Defaults are whatever TrainingOptions starts with. usageLines and
 * effectiveSettingsLines read the same struct, and cascadeParameters copies the training settings
 * into the cascade's parameters as words.
 */
#include "tools/quellar/TrainingOptions.h"

#include "tools/common/ToolNumbers.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolProtocol.h"
#include "tools/common/ToolUsage.h"

#include <limits>
#include <optional>

using toolcommon::formatInteger;
using toolcommon::formatReal;
namespace protocol = toolcommon::protocol;
namespace option = toolcommon::protocol::option;

namespace quellar {

const char* boostTypeWord(BoostType type)
{
    switch (type) {
    case BoostType::Gentle: return protocol::kBoostGentle;
    case BoostType::Discrete: return protocol::kBoostDiscrete;
    case BoostType::Real: return protocol::kBoostReal;
    case BoostType::Logit: return protocol::kBoostLogit;
    }
    // Reached only for a value outside the enumerators; falls back to the gentle word.
    return protocol::kBoostGentle;
}

const char* haarModeWord(HaarMode mode)
{
    switch (mode) {
    case HaarMode::Basic: return protocol::kModeBasic;
    case HaarMode::Core: return protocol::kModeCore;
    case HaarMode::All: return protocol::kModeAll;
    }
    // Reached only for a value outside the enumerators; falls back to the all word.
    return protocol::kModeAll;
}

cascade::TrainingParameters TrainingOptions::cascadeParameters() const
{
    cascade::TrainingParameters p;
    // Boost type and mode are stored as their protocol words, not as enum values.
    p.boostType = boostTypeWord(boostType);
    p.minHitRate = minHitRate;
    p.maxFalseAlarm = maxFalseAlarmRate;
    p.weightTrimRate = weightTrimRate;
    p.maxDepth = maxDepth;
    p.maxWeakCount = maxWeakCount;
    p.mode = haarModeWord(mode);
    return p;
}

namespace {

// Holds references to the parsed options and to the result it fills, so it must not outlive either
// of them.
class OptionReader {
public:
    OptionReader(const toolcommon::ToolOptions& options, OptionsResult& result) : options_(options), result_(result) {}

    // The value, or nothing when it is absent or empty (after noting the default).
    std::optional<std::string> text(const std::string& name, const std::string& defaultText)
    {
        const auto value = options_.value(name);
        // The target is left untouched, so it keeps its starting value, the same value named in
        // the note, e.g. "-numStages is not given; using the default " followed by that value.
        if (!value || value->empty()) {
            result_.defaultLines.push_back("-" + name + (value ? " is empty" : " is not given") + "; using the default " +
                                           defaultText + ".");
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::string> required(const std::string& name)
    {
        const auto value = options_.value(name);
        // Unlike text(), a required option has no default, so being absent and being empty are
        // each an error.
        if (!value) {
            fail("-" + name + " is missing.");
            return std::nullopt;
        }
        if (value->empty()) {
            fail("-" + name + " is empty.");
            return std::nullopt;
        }
        return value;
    }

    template <typename T>
    void integer(const std::string& name, T& target, long long low, long long high, bool isRequired = false)
    {
        const auto value = isRequired ? required(name) : text(name, formatInteger(target));
        // Once an error is recorded, later options are neither parsed nor checked, though text()
        // still notes their defaults.
        if (!value || failed())
            return;
        const auto number = toolcommon::parseInteger(*value);
        if (!number) {
            fail("-" + name + " \"" + *value + "\" is not a whole number.");
            return;
        }
        // Both ends are inclusive: -maxDepth 9 against 1 to 8 gives "-maxDepth 9 is out of range
        // (1 to 8)."
        if (*number < low || *number > high) {
            fail("-" + name + " " + formatInteger(*number) + " is out of range (" + rangeText(low, high) + ").");
            return;
        }
        // The range was checked on the long long, so the cast cannot overflow when low to high
        // fits in T, as the int limits used for int targets do.
        target = static_cast<T>(*number);
    }

    // A real number in a range; each end open or closed.
    void real(const std::string& name, double& target, double low, bool lowOpen, double high, bool highOpen)
    {
        const auto value = text(name, formatReal(target));
        if (!value || failed())
            return;
        const auto number = toolcommon::parseReal(*value);
        if (!number) {
            fail("-" + name + " \"" + *value + "\" is not a number.");
            return;
        }
        // For minHitRate the low end is open and the high end closed, so 0 is refused and 1
        // accepted, and its error reads "(above 0, at most 1)".
        const bool aboveLow = lowOpen ? *number > low : *number >= low;
        const bool belowHigh = highOpen ? *number < high : *number <= high;
        if (!aboveLow || !belowHigh) {
            // When high is kNoLimit the upper part is left out, so -acceptanceRatioBreakValue
            // reports only "(at least 0)".
            fail("-" + name + " " + formatReal(*number) + " is out of range (" + (lowOpen ? "above " : "at least ") +
                 formatReal(low) + (high == kNoLimit ? "" : std::string(", ") + (highOpen ? "below " : "at most ") +
                                                               formatReal(high)) +
                 ").");
            return;
        }
        target = *number;
    }

    template <typename T, std::size_t N>
    void word(const std::string& name, T& target, const char* defaultWord, const std::pair<const char*, T> (&words)[N])
    {
        const auto value = text(name, defaultWord);
        if (!value || failed())
            return;
        std::string allowed;
        // Matching is exact text. The allowed list is built in the same pass and is complete only
        // on failure, when the loop has gone through every entry.
        for (const auto& [w, v] : words) {
            if (*value == w) {
                target = v;
                return;
            }
            allowed += (allowed.empty() ? "" : ", ") + std::string(w);
        }
        fail("-" + name + " \"" + *value + "\" is not one of " + allowed + ".");
    }

    void fail(const std::string& error)
    {
        // Keeping the first message makes the report name the earliest failing option in read
        // order.
        if (result_.error.empty())
            result_.error = error;
    }
    bool failed() const { return !result_.error.empty(); }

    static constexpr double kNoLimit = 1e300;

private:
    static std::string rangeText(long long low, long long high)
    {
        // Chosen when the caller passes the long long maximum as high, so an unbounded range reads
        // "at least 0" instead of a huge number.
        if (high == std::numeric_limits<long long>::max())
            return "at least " + formatInteger(low);
        return formatInteger(low) + " to " + formatInteger(high);
    }

    const toolcommon::ToolOptions& options_;
    OptionsResult& result_;
};

} // namespace

OptionsResult parseTrainingOptions(const std::vector<std::string>& arguments)
{
    OptionsResult result;
    toolcommon::ToolOptions options;
    // Both lists are passed to ToolOptions as the known names; if its parse fails, its error is
    // returned before any value is read.
    std::vector<std::string> known(std::begin(protocol::kQuellarOptions), std::end(protocol::kQuellarOptions));
    known.insert(known.end(), std::begin(protocol::kQuellarOwnOptions), std::end(protocol::kQuellarOwnOptions));
    if (!options.parse(arguments, known)) {
        result.error = options.error();
        return result;
    }
    OptionReader read(options, result);
    TrainingOptions& o = result.options;
    constexpr long long kNoMax = std::numeric_limits<long long>::max();

    // The three paths are taken as given here and not checked for existence.
    if (const auto v = read.required(option::kData))
        o.dataFolder = *v;
    if (const auto v = read.required(option::kVec))
        o.vecPath = *v;
    if (const auto v = read.required(option::kBg))
        o.negativeListPath = *v;
    // numPos and numNeg are required and capped at the int maximum, so their range text reads 1 to
    // that maximum.
    read.integer(option::kNumPos, o.numPos, 1, std::numeric_limits<int>::max(), true);
    read.integer(option::kNumNeg, o.numNeg, 1, std::numeric_limits<int>::max(), true);
    read.integer(option::kNumStages, o.numStages, 2, 100);
    read.integer(option::kSeed, o.seed, 0, kNoMax);
    read.integer(option::kMaxWeakCount, o.maxWeakCount, 1, std::numeric_limits<int>::max());
    read.real(option::kWeightTrimRate, o.weightTrimRate, 0, true, 1, false);
    read.integer(option::kMaxDepth, o.maxDepth, 1, 8);
    // Each table pairs a protocol word with its enum value; its order is also the order of the
    // words named in an error.
    static const std::pair<const char*, BoostType> boostWords[] = {{protocol::kBoostGentle, BoostType::Gentle},
                                                                   {protocol::kBoostDiscrete, BoostType::Discrete},
                                                                   {protocol::kBoostReal, BoostType::Real},
                                                                   {protocol::kBoostLogit, BoostType::Logit}};
    read.word(option::kBoostType, o.boostType, protocol::kBoostGentle, boostWords);
    static const std::pair<const char*, cascade::FeatureType> featureWords[] = {
        {protocol::kFeatureHaar, cascade::FeatureType::Haar}, {protocol::kFeatureLbp, cascade::FeatureType::Lbp}};
    read.word(option::kFeatureType, o.featureType, protocol::kFeatureHaar, featureWords);
    read.real(option::kMinHitRate, o.minHitRate, 0, true, 1, false);
    read.real(option::kMaxFalseAlarmRate, o.maxFalseAlarmRate, 0, true, 1, true);
    read.integer(option::kWidth, o.width, 3, 999);
    read.integer(option::kHeight, o.height, 3, 999);
    static const std::pair<const char*, HaarMode> modeWords[] = {{protocol::kModeAll, HaarMode::All},
                                                                 {protocol::kModeCore, HaarMode::Core},
                                                                 {protocol::kModeBasic, HaarMode::Basic}};
    read.word(option::kMode, o.mode, protocol::kModeAll, modeWords);
    read.integer(option::kPrecalcValBufSize, o.precalcValBufSizeMiB, 0, kNoMax);
    read.integer(option::kPrecalcIdxBufSize, o.precalcIdxBufSizeMiB, 0, kNoMax);
    // Open-ended above: any value of 0 or more is accepted.
    read.real(option::kAcceptanceRatioBreakValue, o.acceptanceRatioBreakValue, 0, false, OptionReader::kNoLimit, false);
    // Read only when given and when no earlier error exists. The 1 stored first is the default
    // named when the value is empty, so an empty -numThreads gives one thread, while leaving it
    // out keeps the TrainingOptions default.
    if (options.has(option::kNumThreads) && !read.failed()) {
        o.numThreads = 1;
        read.integer(option::kNumThreads, o.numThreads, 1, 4096);
    }
    result.ok = !read.failed();
    return result;
}

bool asksForUsage(const std::vector<std::string>& arguments)
{
    // No arguments at all also count as asking for usage.
    return arguments.empty() || toolcommon::asksForHelp(arguments);
}

std::vector<std::string> usageLines()
{
    // A default TrainingOptions supplies the defaults shown, so the text follows the struct's
    // starting values.
    const TrainingOptions d;
    const auto byDefault = [](const std::string& value) { return " (default " + value + ")"; };
    // Joins a word list with '|', giving value forms such as <a|b|c>.
    const auto words = [](const auto& list) {
        std::string text;
        for (const char* word : list)
            text += (text.empty() ? "" : "|") + std::string(word);
        return text;
    };
    return toolcommon::usageLines(
        std::string(protocol::kQuellarProgram) +
            " -data <folder> -vec <vec file> -bg <negative list> -numPos <count> -numNeg <count> [options]",
        {"Trains a boosted cascade classifier, stage by stage, into <folder>/cascade.xml.",
         "An option given with an empty value takes its default."},
        {
            {"-data <folder>", "where cascade.xml goes, written from the second stage on; made when missing (required)"},
            {"-vec <file>", "the positive samples: a sample vector file of -w x -h samples (required)"},
            {"-bg <file>", "the negative image list: one image a line, relative to the list's folder (required)"},
            {"-numPos <count>", "positive samples per stage, at least 1 (required)"},
            {"-numNeg <count>", "negative windows per stage, at least 1 (required)"},
            {"-numStages <count>", "stages to train, 2 to 100" + byDefault(formatInteger(d.numStages))},
            {"-w <width>", "sample width in pixels, 3 to 999" + byDefault(formatInteger(d.width))},
            {"-h <height>", "sample height in pixels, 3 to 999" + byDefault(formatInteger(d.height))},
            {"-featureType <" + words(protocol::kFeatureTypeWords) + ">",
             "the kind of features" + byDefault(cascade::featureTypeWord(d.featureType))},
            {"-mode <" + words(protocol::kModeWords) + ">",
             "the set of Haar features" + byDefault(haarModeWord(d.mode))},
            {"-bt <" + words(protocol::kBoostTypeWords) + ">",
             "boosting: gentle, discrete, real or logit" + byDefault(boostTypeWord(d.boostType))},
            {"-maxDepth <depth>", "depth of each weak classifier's tree, 1 to 8" + byDefault(formatInteger(d.maxDepth))},
            {"-maxWeakCount <count>",
             "weak classifiers in a stage at most, at least 1" + byDefault(formatInteger(d.maxWeakCount))},
            {"-minHitRate <rate>",
             "share of positives each stage keeps, above 0 up to 1" + byDefault(formatReal(d.minHitRate))},
            {"-maxFalseAlarmRate <rate>", "share of negatives a stage may pass, above 0 and below 1" +
                                              byDefault(formatReal(d.maxFalseAlarmRate))},
            {"-weightTrimRate <rate>", "share of the weight the weak classifiers train on, above 0 up to 1" +
                                           byDefault(formatReal(d.weightTrimRate))},
            {"-acceptanceRatioBreakValue <ratio>",
             "training ends once the stages pass negative windows at a lower rate; 0 never" +
                 byDefault(formatReal(d.acceptanceRatioBreakValue))},
            {"-precalcValBufSize <MiB>",
             "memory for precalculated feature values" + byDefault(formatInteger(d.precalcValBufSizeMiB))},
            {"-precalcIdxBufSize <MiB>",
             "memory for precalculated feature orders" + byDefault(formatInteger(d.precalcIdxBufSizeMiB))},
            {"-seed <number>", "the same inputs and seed give the same cascade" + byDefault(formatInteger(
                                   static_cast<long long>(d.seed)))},
            {"-numThreads <count>", "threads to train with, 1 to 4096 (default every hardware thread)"},
            {"-safe <value>", "taken for the trainer's command line, not used"},
        });
}

std::vector<std::string> effectiveSettingsLines(const TrainingOptions& o)
{
    // The Haar mode is added to the feature line only when the feature type is Haar.
    return {
        "Data folder: " + o.dataFolder,
        "Vec file: " + o.vecPath,
        "Negative list: " + o.negativeListPath,
        "Sample size: " + formatInteger(o.width) + " x " + formatInteger(o.height),
        "Positives per stage: " + formatInteger(o.numPos),
        "Negatives per stage: " + formatInteger(o.numNeg),
        "Stages: " + formatInteger(o.numStages),
        "Feature type: " + std::string(cascade::featureTypeWord(o.featureType)) +
            (o.featureType == cascade::FeatureType::Haar ? std::string(", mode ") + haarModeWord(o.mode)
                                                         : std::string()),
        "Boost type: " + std::string(boostTypeWord(o.boostType)) + ", maximum depth " + formatInteger(o.maxDepth) +
            ", at most " + formatInteger(o.maxWeakCount) + " weak classifiers per stage",
        "Minimum hit rate: " + formatReal(o.minHitRate, 9) + ", maximum false alarm rate: " +
            formatReal(o.maxFalseAlarmRate, 9) + ", weight trim rate: " + formatReal(o.weightTrimRate, 9),
        "Acceptance ratio break value: " + formatReal(o.acceptanceRatioBreakValue, 9),
        "Pre-calc buffers: values " + formatInteger(o.precalcValBufSizeMiB) + " MiB, orders " +
            formatInteger(o.precalcIdxBufSizeMiB) + " MiB",
        "Seed: " + formatInteger(static_cast<long long>(o.seed)),
        "Threads: " + formatInteger(o.numThreads),
    };
}

} // namespace quellar
