/*
 * Builds, trims and checks in-memory cascades. validateCascade checks the window, then each
 * feature of the active type against it, then each stage and tree, and reports the first fault as
 * a sentence. cascadeSizeFault compares counts against CascadeLimits, and validateCascadeFile runs
 * it before validateCascade. Every check returns an empty string when it passes, so callers test
 * for emptiness.
 */
#include "formats/cascade/CascadeModel.h"

#include "formats/cascade/CascadeValidation.h"

#include <cmath>
#include <string>

namespace cascade {

// Any type other than Haar gives the LBP word.
const char* featureTypeWord(FeatureType type)
{
    return type == FeatureType::Haar ? kFeatureHaar : kFeatureLbp;
}

// Copies the whole model and drops only trailing stages. A count at or above the stage count
// leaves the copy unchanged; zero leaves no stages, which validateCascade accepts only under
// StageRule::MayBeEmpty.
CascadeModel firstStages(const CascadeModel& model, std::size_t stageCount)
{
    CascadeModel cut = model;
    if (cut.stages.size() > stageCount)
        cut.stages.resize(stageCount);
    return cut;
}

WeakTree makeStump(int featureIndex, float threshold, float leftValue, float rightValue)
{
    WeakTree tree;
    TreeNode node;
    // Both children are leaves: left 0 is leaf 0 and right -1 is leaf 1, so leftValue and
    // rightValue land at leaves[0] and leaves[1], the nodes.size() + 1 leaves checkTree expects.
    node.left = 0;
    node.right = -1;
    node.featureIndex = featureIndex;
    node.threshold = threshold;
    tree.nodes.push_back(node);
    tree.leaves = {leftValue, rightValue};
    return tree;
}

WeakTree makeLbpStump(int featureIndex, const LbpSubset& leftCodes, float leftValue, float rightValue)
{
    // LBP nodes route by the subset, so the threshold is left at zero, a finite value that
    // checkTree accepts.
    WeakTree tree = makeStump(featureIndex, 0.f, leftValue, rightValue);
    tree.nodes[0].subset = leftCodes;
    return tree;
}

namespace {

// Lower-case on purpose; validateCascade capitalises the first letter when this opens a sentence.
std::string at(std::size_t stage, std::size_t tree)
{
    return "stage " + std::to_string(stage) + ", tree " + std::to_string(tree);
}

// Empty for a well-formed tree, otherwise a phrase the caller prefixes with stage and tree. n
// nodes have 2n child slots: n - 1 go to the non-root nodes, each with one parent, and the other n
// + 1 must name distinct leaves, so every leaf gets used.
std::string checkTree(const WeakTree& tree, std::size_t featureCount)
{
    const std::size_t nodeCount = tree.nodes.size();
    if (nodeCount == 0)
        return "has no node";
    if (tree.leaves.size() != nodeCount + 1)
        return "has " + std::to_string(nodeCount) + " nodes but " + std::to_string(tree.leaves.size()) +
               " leaf values (expected " + std::to_string(nodeCount + 1) + ")";
    std::vector<char> leafUsed(nodeCount + 1, 0);
    std::vector<char> nodeUsed(nodeCount, 0);
    for (std::size_t i = 0; i < nodeCount; ++i) {
        const TreeNode& node = tree.nodes[i];
        const std::string where = "node " + std::to_string(i);
        if (node.featureIndex < 0 || static_cast<std::size_t>(node.featureIndex) >= featureCount)
            return where + " uses feature " + std::to_string(node.featureIndex) + ", but there are " +
                   std::to_string(featureCount) + " features";
        if (!std::isfinite(node.threshold))
            return where + " has a threshold that is not a finite number";
        // Forward-only links (child > i) rule out cycles, and the single-parent check rules out
        // shared subtrees. Example with 2 nodes: root (1, 0) and node 1 (-1, -2) use leaves 0, 1
        // and 2 once each.
        for (int child : {node.left, node.right}) {
            if (child > 0) {
                if (static_cast<std::size_t>(child) >= nodeCount)
                    return where + " points to node " + std::to_string(child) + ", which does not exist";
                if (static_cast<std::size_t>(child) <= i)
                    return where + " points back to node " + std::to_string(child);
                if (nodeUsed[child])
                    return where + " points to node " + std::to_string(child) + ", which has another parent";
                nodeUsed[child] = 1;
            } else {
                // Negated in long long so the most negative int cannot overflow; after the range
                // check, leaf is a valid index into leafUsed.
                const long long leaf = -static_cast<long long>(child);
                if (leaf > static_cast<long long>(nodeCount))
                    return where + " points to leaf " + std::to_string(leaf) + ", which does not exist";
                if (leafUsed[leaf])
                    return where + " points to leaf " + std::to_string(leaf) + ", which is used twice";
                leafUsed[leaf] = 1;
            }
        }
    }
    // Node 0 is the root and has no parent; any later node never pointed to would be unreachable.
    for (std::size_t i = 1; i < nodeCount; ++i)
        if (!nodeUsed[i])
            return "node " + std::to_string(i) + " is not reached from the root";
    for (std::size_t i = 0; i < tree.leaves.size(); ++i)
        if (!std::isfinite(tree.leaves[i]))
            return "leaf " + std::to_string(i) + " is not a finite number";
    return {};
}

std::string checkHaarFeature(const HaarFeature& feature, int width, int height)
{
    if (feature.rects.size() < 2 || feature.rects.size() > 3)
        return "has " + std::to_string(feature.rects.size()) + " rectangles (2 or 3 are allowed)";
    for (std::size_t r = 0; r < feature.rects.size(); ++r) {
        const HaarRect& rect = feature.rects[r];
        const std::string where = "rectangle " + std::to_string(r);
        if (rect.w < 1 || rect.h < 1)
            return where + " has no area";
        if (!std::isfinite(rect.weight))
            return where + " has a weight that is not a finite number";
        // Widened to long long so the sums cannot overflow int. A tilted rectangle spans x - h to
        // x + w across and y to y + w + h down; in 24x24, tilted (5, 0, 3, 2) passes since 3 >= 0,
        // 8 <= 24 and 5 <= 24.
        const long long x = rect.x, y = rect.y, w = rect.w, h = rect.h;
        const bool inside = feature.tilted
                                ? (x - h >= 0 && y >= 0 && x + w <= width && y + w + h <= height)
                                : (x >= 0 && y >= 0 && x + w <= width && y + h <= height);
        if (!inside)
            return where + " (" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                   std::to_string(h) + (feature.tilted ? ", tilted" : "") + ") is not inside the " +
                   std::to_string(width) + "x" + std::to_string(height) + " window";
    }
    return {};
}

std::string checkLbpFeature(const LbpFeature& feature, int width, int height)
{
    if (feature.w < 1 || feature.h < 1)
        return "has no area";
    const long long x = feature.x, y = feature.y, w = feature.w, h = feature.h;
    // Three blocks must fit each way: x = 18, w = 2 in a 24-wide window gives 18 + 6 = 24, just
    // inside.
    if (x < 0 || y < 0 || x + 3 * w > width || y + 3 * h > height)
        return "(" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
               std::to_string(h) + ") has its 3x3 blocks outside the " + std::to_string(width) + "x" +
               std::to_string(height) + " window";
    return {};
}

} // namespace

std::string validateCascade(const CascadeModel& model, StageRule stageRule)
{
    if (model.width < 3 || model.height < 3)
        return "The window " + std::to_string(model.width) + "x" + std::to_string(model.height) +
               " is too small (at least 3x3).";
    const std::size_t featureCount = model.featureCount();
    // Only the list matching featureType is checked; the other is ignored.
    if (model.featureType == FeatureType::Haar) {
        for (std::size_t i = 0; i < model.haarFeatures.size(); ++i) {
            const std::string fault = checkHaarFeature(model.haarFeatures[i], model.width, model.height);
            if (!fault.empty())
                return "Feature " + std::to_string(i) + ": " + fault + ".";
        }
    } else {
        for (std::size_t i = 0; i < model.lbpFeatures.size(); ++i) {
            const std::string fault = checkLbpFeature(model.lbpFeatures[i], model.width, model.height);
            if (!fault.empty())
                return "Feature " + std::to_string(i) + ": " + fault + ".";
        }
    }
    // Under MayBeEmpty an empty stage list passes; any stage present still needs a finite
    // threshold and a tree.
    if (model.stages.empty() && stageRule == StageRule::AtLeastOne)
        return "The cascade has no stage.";
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        const Stage& stage = model.stages[s];
        if (!std::isfinite(stage.threshold))
            return "Stage " + std::to_string(s) + ": the threshold is not a finite number.";
        if (stage.trees.empty())
            return "Stage " + std::to_string(s) + " has no weak classifier.";
        for (std::size_t t = 0; t < stage.trees.size(); ++t) {
            // Feature indices are bounded by the active list's count only.
            const std::string fault = checkTree(stage.trees[t], featureCount);
            if (!fault.empty()) {
                std::string text = at(s, t) + ": " + fault + ".";
                // Capitalises the lower-case "stage" from at(), since it now opens the sentence.
                text[0] = 'S';
                return text;
            }
        }
    }
    return {};
}

// Per-item limits are tested while walking; the cascade-wide tree and node totals are compared
// only after every stage is counted. Example: "Stage 2 has more than 5000 weak classifiers."
std::string cascadeSizeFault(const CascadeModel& model)
{
    using L = CascadeLimits;
    const auto moreThan = [](std::size_t limit, const char* what) {
        return "more than " + std::to_string(limit) + " " + what;
    };
    if (model.stages.size() > L::kStages)
        return "The cascade has " + moreThan(L::kStages, "stages") + ".";
    if (model.featureCount() > L::kFeatures)
        return "The cascade has " + moreThan(L::kFeatures, "features") + ".";
    std::size_t trees = 0, nodes = 0;
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        const Stage& stage = model.stages[s];
        if (stage.trees.size() > L::kWeakPerStage)
            return "Stage " + std::to_string(s) + " has " + moreThan(L::kWeakPerStage, "weak classifiers") + ".";
        trees += stage.trees.size();
        for (std::size_t t = 0; t < stage.trees.size(); ++t) {
            const std::size_t treeNodes = stage.trees[t].nodes.size();
            if (treeNodes > L::kNodesPerTree)
                return "Stage " + std::to_string(s) + ", tree " + std::to_string(t) + " has " +
                       moreThan(L::kNodesPerTree, "nodes") + ".";
            nodes += treeNodes;
        }
    }
    if (trees > L::kWeakClassifiers)
        return "The cascade has " + moreThan(L::kWeakClassifiers, "weak classifiers") + ".";
    if (nodes > L::kNodes)
        return "The cascade has " + moreThan(L::kNodes, "nodes") + ".";
    return {};
}

std::string validateCascadeFile(const CascadeModel& model)
{
    // Size first: it is cheap, and a cascade far too large is refused before it is walked.
    std::string fault = cascadeSizeFault(model);
    // Runs with the default AtLeastOne rule, so a file must hold a stage.
    if (fault.empty())
        fault = validateCascade(model);
    return fault;
}

} // namespace cascade
