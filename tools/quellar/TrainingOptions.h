// Brix Quellar's command line: the options the trainer passes (and three it never does), their
// defaults, ranges and exact words. An empty or absent value means the Settings page's default.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <string>
#include <vector>

namespace quellar {

enum class BoostType { Gentle, Discrete, Real, Logit };
enum class HaarMode { Basic, Core, All };

const char* boostTypeWord(BoostType type);
const char* haarModeWord(HaarMode mode);

struct TrainingOptions {
    std::string dataFolder;
    std::string vecPath;
    std::string negativeListPath;
    long long numPos = 0;
    long long numNeg = 0;
    int numStages = 20;
    unsigned long long seed = 1;
    int maxWeakCount = 100;
    double weightTrimRate = 0.95;
    int maxDepth = 1;
    BoostType boostType = BoostType::Gentle;
    cascade::FeatureType featureType = cascade::FeatureType::Haar;
    double minHitRate = 0.999;
    double maxFalseAlarmRate = 0.3;
    int width = 24;
    int height = 24;
    HaarMode mode = HaarMode::All;
    long long precalcValBufSizeMiB = 1024;
    long long precalcIdxBufSizeMiB = 1024;
    double acceptanceRatioBreakValue = 4.12e-5;
    int numThreads = 0; // 0: every hardware thread

    // The parameters written into the cascade file.
    cascade::TrainingParameters cascadeParameters() const;
};

struct OptionsResult {
    bool ok = false;
    TrainingOptions options;
    std::vector<std::string> defaultLines; // one per option that fell back to its default
    std::string error;                     // without the "Error: " lead
};

// Reads the arguments after the program name.
OptionsResult parseTrainingOptions(const std::vector<std::string>& arguments);

// Whether the command line asks for the usage text: no argument at all, "-help", "--help", or
// "-h" alone (followed by a value, -h is the sample height).
bool asksForUsage(const std::vector<std::string>& arguments);

// Every option, what it means and its default, one line each.
std::vector<std::string> usageLines();

// The effective values, one line each, as printed at the start of a run.
std::vector<std::string> effectiveSettingsLines(const TrainingOptions& options);

} // namespace quellar
