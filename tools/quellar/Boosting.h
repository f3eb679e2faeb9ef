// Boosting one stage: sample weights, weight trimming, weak trees grown level by level, their
// leaf values and the weight updates of the four boost types. The stage's running sums are
// kept exactly as the evaluator adds leaves (float leaves added in double, in weak order).
#pragma once

#include "formats/cascade/CascadeModel.h"
#include "tools/quellar/SampleSet.h"
#include "tools/quellar/TrainingOptions.h"

#include <cstdint>
#include <vector>

namespace quellar {

struct LearnerSettings {
    BoostType boostType = BoostType::Gentle;
    int maxDepth = 1;
    double weightTrimRate = 0.95;
    int threads = 1; // the split search is spread over this many threads; results do not depend on it
};

// Weighted sums over the samples of one tree node (or one side of a split).
struct NodeStats {
    double positiveWeight = 0; // W+
    double negativeWeight = 0; // W-
    double weightedResponse = 0; // sum of w * r
    double weight = 0;           // sum of w
    std::size_t count = 0;

    void add(double w, double r, bool positive)
    {
        (positive ? positiveWeight : negativeWeight) += w;
        weightedResponse += w * r;
        weight += w;
        ++count;
    }
    NodeStats minus(const NodeStats& part) const
    {
        return NodeStats{positiveWeight - part.positiveWeight, negativeWeight - part.negativeWeight,
                         weightedResponse - part.weightedResponse, weight - part.weight, count - part.count};
    }
};

// How good a split into two sides is (higher is better) for a boost type: GAB and LB the
// weighted least squares fit, DAB the weighted error, RAB sum of 2 sqrt(W+ W-).
double splitScore(BoostType type, const NodeStats& left, const NodeStats& right);

// The threshold between two consecutive distinct values: their float midpoint, moved to the
// next float above `lower` if it is not above it, so `value < t` sends exactly the lower group left.
float splitThreshold(float lower, float upper);

// Of the samples, the fewest heaviest whose weight reaches `rate` of the total (ties by index);
// all samples if that leaves fewer than 2 of a class. Marks them in `trimmed`.
void trimByWeight(const std::vector<double>& weights, const SampleSet& samples, double rate,
                  std::vector<std::uint8_t>& trimmed);

class StageBoost {
public:
    // Pool feature indices in the trees it makes refer to `table`'s pool.
    StageBoost(const SampleSet& samples, const FeatureTable& table, const LearnerSettings& settings);

    // Fits the next weak tree to the current weights, adds its leaves to the stage sums and
    // updates the weights. False (and nothing changed) when no feature splits the samples.
    bool addWeakTree(cascade::WeakTree& tree);

    const std::vector<double>& stageSums() const { return sums_; }
    const std::vector<double>& weights() const { return weights_; }

private:
    struct GrowNode;
    void normalise();
    void prepareResponses(std::vector<double>& responses) const;
    float leafValue(const NodeStats& stats, double treeError) const;
    void update(const std::vector<float>& leafOfSample);

    const SampleSet& samples_;
    const FeatureTable& table_;
    LearnerSettings settings_;
    std::vector<double> weights_;
    std::vector<double> classWeights_; // LB: 1/(2P) or 1/(2N)
    std::vector<double> boostedSums_;  // LB: F
    std::vector<double> sums_;
};

} // namespace quellar
