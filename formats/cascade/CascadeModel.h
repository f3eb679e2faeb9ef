// A boosted cascade as the suite keeps it in memory: what Brix Quellar trains and evaluates, and
// what every cascade file is read into and checked as before OpenCV's CascadeClassifier sees it.
#pragma once

#include "formats/cascade/CascadeWords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cascade {

enum class FeatureType { Haar, Lbp };

const char* featureTypeWord(FeatureType type);

// One weighted rectangle of a Haar-like feature, relative to the window's top-left corner.
// A tilted rectangle is the 45 degree one whose top corner is (x, y), w along the down-right
// edge and h along the down-left edge.
struct HaarRect {
    int x = 0, y = 0, w = 0, h = 0;
    float weight = 0.f;
};

struct HaarFeature {
    std::vector<HaarRect> rects; // 2 or 3
    bool tilted = false;
};

// An LBP feature: the size and top-left corner of one of its 3x3 blocks.
struct LbpFeature {
    int x = 0, y = 0, w = 0, h = 0;
};

// 256 category bits; bit c lives in word c / 32 at bit c % 32. A set bit sends code c left.
using LbpSubset = std::array<std::int32_t, 8>;

// A child index > 0 is the node of that index in the same tree; a child <= 0 is leaf -child.
struct TreeNode {
    int left = 0;
    int right = -1;
    int featureIndex = 0;
    float threshold = 0.f; // Haar: value < threshold goes left
    LbpSubset subset{};    // LBP: code with its bit set goes left
};

struct WeakTree {
    std::vector<TreeNode> nodes; // node 0 is the root
    std::vector<float> leaves;   // nodes.size() + 1 of them
};

struct Stage {
    float threshold = 0.f;
    std::vector<WeakTree> trees;
};

// The training parameters that go into the file for the analyzers' details window.
struct TrainingParameters {
    std::string boostType = kBoostGentle;
    double minHitRate = 0.999;
    double maxFalseAlarm = 0.3;
    double weightTrimRate = 0.95;
    int maxDepth = 1;
    int maxWeakCount = 100;
    std::string mode = kModeAll;
};

// The current layout (stageType, features listed once, trees as numbers) is what OpenCV reads
// from memory; the older one (a root with type_id "opencv-haar-classifier": size, stages of
// trees whose nodes carry their own feature) OpenCV only converts when it loads a file by name.
enum class CascadeLayout { Current, Older };

struct CascadeModel {
    CascadeLayout layout = CascadeLayout::Current; // the layout of the file it was read from
    FeatureType featureType = FeatureType::Haar;
    int width = 24;
    int height = 24;
    std::vector<HaarFeature> haarFeatures; // used when featureType is Haar
    std::vector<LbpFeature> lbpFeatures;   // used when featureType is Lbp
    std::vector<Stage> stages;
    TrainingParameters parameters;

    std::size_t featureCount() const
    {
        return featureType == FeatureType::Haar ? haarFeatures.size() : lbpFeatures.size();
    }
};

// The same cascade with only its first `stageCount` stages (all of them when it has fewer).
CascadeModel firstStages(const CascadeModel& model, std::size_t stageCount);

// A stump: one node on `featureIndex`, leaves (left, right).
WeakTree makeStump(int featureIndex, float threshold, float leftValue, float rightValue);
WeakTree makeLbpStump(int featureIndex, const LbpSubset& leftCodes, float leftValue, float rightValue);

inline bool subsetHas(const LbpSubset& subset, int code)
{
    return (static_cast<std::uint32_t>(subset[code >> 5]) >> (code & 31)) & 1u;
}
inline void subsetAdd(LbpSubset& subset, int code)
{
    subset[code >> 5] = static_cast<std::int32_t>(static_cast<std::uint32_t>(subset[code >> 5]) | (1u << (code & 31)));
}

} // namespace cascade
