/*
 * Flattens a validated cascade into contiguous arrays for one integral-image step and runs windows
 * through it. The constructor prepares every feature for that step and copies all nodes and leaves
 * into shared vectors; each tree records where its nodes and leaves start, and each stage records
 * where its trees start. evaluate applies the Haar variance rule, then calls stageSum for each
 * stage. stageSum walks each tree with treeValue and adds the float leaves in double, in tree
 * order. Evaluation stops at the first stage whose sum is below its threshold.
 */
#include "tools/quellar/CascadeEvaluator.h"

#include "formats/cascade/CascadeValidation.h"

namespace quellar {

CascadeEvaluator::CascadeEvaluator(const cascade::CascadeModel& model, int integralStep)
    : haar_(model.featureType == cascade::FeatureType::Haar), width_(model.width), height_(model.height),
      step_(integralStep)
{
    // Every later index into features, nodes and leaves relies on this check passing; a model that
    // fails it stops construction here.
    CV_Assert(cascade::validateCascade(model, cascade::StageRule::MayBeEmpty).empty());
    if (haar_) {
        haarFeatures_.reserve(model.haarFeatures.size());
        for (const cascade::HaarFeature& f : model.haarFeatures)
            haarFeatures_.push_back(prepareHaarFeature(f, step_));
    } else {
        lbpFeatures_.reserve(model.lbpFeatures.size());
        for (const cascade::LbpFeature& f : model.lbpFeatures)
            lbpFeatures_.push_back(prepareLbpFeature(f, step_));
    }
    for (const cascade::Stage& stage : model.stages) {
        // The threshold is stored already lowered by 1e-5, so evaluate compares stage sums with it
        // directly.
        FlatStage flat{effectiveStageThreshold(stage.threshold), static_cast<int>(trees_.size()),
                       static_cast<int>(stage.trees.size())};
        for (const cascade::WeakTree& tree : stage.trees) {
            trees_.push_back(Tree{static_cast<int>(nodes_.size()), static_cast<int>(leaves_.size())});
            for (const cascade::TreeNode& n : tree.nodes)
                nodes_.push_back(Node{n.left, n.right, n.featureIndex, n.threshold, n.subset});
            leaves_.insert(leaves_.end(), tree.leaves.begin(), tree.leaves.end());
        }
        stages_.push_back(flat);
    }
}

float CascadeEvaluator::treeValue(const Tree& tree, const std::int32_t* sum, const std::int32_t* tilted,
                                  float normFactor) const
{
    const Node* nodes = nodes_.data() + tree.firstNode;
    int index = 0;
    if (haar_) {
        do {
            const Node& node = nodes[index];
            const float value = haarFeatureValue(haarFeatures_[node.feature], sum, tilted, normFactor);
            index = value < node.threshold ? node.left : node.right;
        } while (index > 0);
    } else {
        do {
            const Node& node = nodes[index];
            const int code = lbpCode(lbpFeatures_[node.feature], sum);
            index = cascade::subsetHas(node.subset, code) ? node.left : node.right;
        } while (index > 0);
    }
    // Child indices above 0 name nodes of the same tree, and 0 or below name leaf -index. A stump
    // with left 0 and right -1 gives leaves_[firstLeaf] when value < threshold and
    // leaves_[firstLeaf + 1] otherwise. The root, node 0, is never a child, which lets 0 mean the
    // first leaf.
    return leaves_[tree.firstLeaf - index];
}

double CascadeEvaluator::stageSum(std::size_t stage, const IntegralImage& integral, int x0, int y0,
                                 float normFactor) const
{
    const std::int32_t* sum = integral.sumAt(x0, y0);
    const std::int32_t* tilted = haar_ ? integral.tiltedAt(x0, y0) : nullptr;
    const FlatStage& s = stages_[stage];
    double total = 0.;
    for (int t = 0; t < s.treeCount; ++t)
        total += treeValue(trees_[s.firstTree + t], sum, tilted, normFactor);
    return total;
}

WindowResult CascadeEvaluator::evaluate(const IntegralImage& integral, int x0, int y0, std::size_t stageLimit) const
{
    CV_DbgAssert(integral.step() == step_);
    WindowResult result;
    float normFactor = 1.f;
    if (haar_ && !haarNormFactor(integral, x0, y0, width_, height_, normFactor)) {
        result.flat = true;
        return result;
    }
    const std::size_t count = std::min(stageLimit, stages_.size());
    for (std::size_t s = 0; s < count; ++s) {
        const double total = stageSum(s, integral, x0, y0, normFactor);
        // The sum is recorded before the comparison, so a rejected window reports the sum of the
        // stage that rejected it.
        result.lastStageSum = total;
        if (total < stages_[s].threshold)
            return result;
        ++result.stagesPassed;
    }
    result.accepted = true;
    return result;
}

WindowResult evaluateWindow(const cascade::CascadeModel& model, const cv::Mat& grey, int x0, int y0)
{
    const IntegralImage integral(grey, model.featureType == cascade::FeatureType::Haar);
    const CascadeEvaluator evaluator(model, integral.step());
    return evaluator.evaluate(integral, x0, y0);
}

} // namespace quellar
