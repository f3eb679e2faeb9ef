/*
 * Builds one boosted stage. trainStage asks StageBoost for one weak tree at a time and reads the
 * running stage sums of every sample. After each tree it resets the stage threshold from the
 * positives' sums alone with stageThresholdFor, then counts with passesStage which samples pass.
 * It stops once the false alarm rate is within the limit, once no tree can be added, or after
 * maxWeakCount trees.
 */
#include "tools/quellar/StageTrainer.h"

#include "tools/quellar/CascadeEvaluator.h"

#include <algorithm>
#include <cmath>

namespace quellar {

float stageThresholdFor(std::vector<double> positiveSums, double minHitRate)
{
    const std::size_t p = positiveSums.size();
    if (p == 0)
        return 0.f;
    // Example: 1000 positives at 0.999 give 1000 - 999 = 1, so one positive may fall below the
    // threshold; the 1e-9 keeps a product that rounds just above 999 from making that 0.
    const double allowed = std::floor(static_cast<double>(p) - minHitRate * static_cast<double>(p) + 1e-9);
    // Capped at p - 1 so the index stays inside the vector even for a very small minHitRate;
    // nth_element reorders only this by-value copy.
    const std::size_t k = std::min(p - 1, static_cast<std::size_t>(std::max(0., allowed)));
    std::nth_element(positiveSums.begin(), positiveSums.begin() + static_cast<std::ptrdiff_t>(k), positiveSums.end());
    return static_cast<float>(positiveSums[k]);
}

bool passesStage(double sum, float threshold)
{
    return sum >= effectiveStageThreshold(threshold);
}

StageOutcome trainStage(const SampleSet& samples, const FeatureTable& table, const StageSettings& settings,
                        const std::function<void(const StageRow&)>& onRow)
{
    StageOutcome outcome;
    StageBoost boost(samples, table, settings.learner);
    const std::size_t n = samples.size();
    const std::size_t positives = samples.positiveCount();
    const std::size_t negatives = n - positives;
    std::vector<double> positiveSums;
    positiveSums.reserve(positives);
    for (int weak = 0; weak < settings.maxWeakCount; ++weak) {
        cascade::WeakTree tree;
        if (!boost.addWeakTree(tree)) {
            outcome.noSplit = true;
            break;
        }
        outcome.stage.trees.push_back(std::move(tree));
        const std::vector<double>& sums = boost.stageSums();
        positiveSums.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (samples.isPositive(i))
                positiveSums.push_back(sums[i]);
        StageRow row;
        row.threshold = stageThresholdFor(positiveSums, settings.minHitRate);
        for (std::size_t i = 0; i < n; ++i) {
            if (!passesStage(sums[i], row.threshold))
                continue;
            ++(samples.isPositive(i) ? row.positivesAccepted : row.negativesAccepted);
        }
        row.negativesRejected = negatives - row.negativesAccepted;
        row.hitRate = positives ? static_cast<double>(row.positivesAccepted) / positives : 0.;
        row.falseAlarm = negatives ? static_cast<double>(row.negativesAccepted) / negatives : 0.;
        // Overwritten after every tree, so the stage always carries the threshold of its last row.
        outcome.stage.threshold = row.threshold;
        outcome.rows.push_back(row);
        if (onRow)
            onRow(row);
        // A stage that ends through noSplit or maxWeakCount may still be above the false alarm
        // limit; callers see that through falseAlarm().
        if (row.falseAlarm <= settings.maxFalseAlarmRate)
            break;
    }
    return outcome;
}

} // namespace quellar
