// One stage: weak trees added until the stage rejects enough negatives, with the stage
// threshold set after each so that the positives keep the minimum hit rate.
#pragma once

#include "tools/quellar/Boosting.h"

#include <functional>
#include <vector>

namespace quellar {

struct StageSettings {
    LearnerSettings learner;
    double minHitRate = 0.999;
    double maxFalseAlarmRate = 0.3;
    int maxWeakCount = 100;
};

// The state after one weak classifier, as a row of the stage's table.
struct StageRow {
    double hitRate = 0;
    double falseAlarm = 0;
    std::size_t positivesAccepted = 0;
    std::size_t negativesRejected = 0;
    std::size_t negativesAccepted = 0;
    float threshold = 0.f;
};

struct StageOutcome {
    cascade::Stage stage; // trees refer to pool feature indices
    std::vector<StageRow> rows;
    bool noSplit = false; // training stopped because no feature split the samples
    double falseAlarm() const { return rows.empty() ? 1. : rows.back().falseAlarm; }
};

// The stage threshold for the positives' stage sums: the (k+1)-th smallest sum, k being the
// most positives that may fall below while the hit rate stays at least minHitRate.
float stageThresholdFor(std::vector<double> positiveSums, double minHitRate);

// Whether a window with this stage sum passes a stage of this threshold, as the detector decides.
bool passesStage(double sum, float threshold);

StageOutcome trainStage(const SampleSet& samples, const FeatureTable& table, const StageSettings& settings,
                        const std::function<void(const StageRow&)>& onRow);

} // namespace quellar
