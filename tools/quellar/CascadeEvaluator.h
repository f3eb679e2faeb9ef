// Runs a cascade on one window exactly as OpenCV's CascadeClassifier decides it: the variance
// rule for Haar windows, float feature values, node thresholds compared with <, leaves added
// up in double, stage thresholds less 1e-5 (in float), early exit at the first failing stage.
#pragma once

#include "formats/cascade/CascadeModel.h"
#include "tools/quellar/Integral.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace quellar {

struct WindowResult {
    bool accepted = false;
    int stagesPassed = 0;     // 0 for a Haar window refused by the variance rule
    bool flat = false;        // a Haar window refused by the variance rule, before any stage
    double lastStageSum = 0.; // the sum of the last stage evaluated (the level weight when accepted)
};

// The stage threshold as the detector applies it: the stored float, less 1e-5, in float.
inline float effectiveStageThreshold(float storedThreshold)
{
    return storedThreshold - 1e-5f;
}

// A cascade laid out for integral images of one step (one image size). Build one per image
// size; it is read-only afterwards, so threads may share it.
class CascadeEvaluator {
public:
    // The model must pass validateCascade; a model without stages accepts every window
    // (but a Haar window failing the variance rule).
    CascadeEvaluator(const cascade::CascadeModel& model, int integralStep);

    int step() const { return step_; }
    std::size_t stageCount() const { return stages_.size(); }

    // The window whose top-left corner is (x0, y0); it must lie inside the image. Only the
    // first `stageLimit` stages are run.
    WindowResult evaluate(const IntegralImage& integral, int x0, int y0,
                          std::size_t stageLimit = std::numeric_limits<std::size_t>::max()) const;

    // The sum one stage gives a window (for a Haar window its normaliser must be passed in).
    double stageSum(std::size_t stage, const IntegralImage& integral, int x0, int y0, float normFactor) const;

private:
    struct Node {
        int left, right, feature;
        float threshold;
        cascade::LbpSubset subset;
    };
    struct Tree {
        int firstNode, firstLeaf;
    };
    struct FlatStage {
        float threshold; // already less 1e-5
        int firstTree, treeCount;
    };

    float treeValue(const Tree& tree, const std::int32_t* sum, const std::int32_t* tilted, float normFactor) const;

    bool haar_ = true;
    int width_ = 0, height_ = 0, step_ = 0;
    std::vector<PreparedHaarFeature> haarFeatures_;
    std::vector<PreparedLbpFeature> lbpFeatures_;
    std::vector<Node> nodes_;
    std::vector<float> leaves_;
    std::vector<Tree> trees_;
    std::vector<FlatStage> stages_;
};

// Convenience for one grey image: integral images, evaluator and the window at (x0, y0).
WindowResult evaluateWindow(const cascade::CascadeModel& model, const cv::Mat& grey, int x0, int y0);

} // namespace quellar
