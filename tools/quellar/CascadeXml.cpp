/*
 * Turns a trained model into cascade file text and writes it. cascadeXmlText runs the checks in
 * order: validation, the two-stage minimum, then plain-word parameters. Each check stops at its
 * failure with `error` set and an empty string returned. Unused features are dropped only after
 * validation, so validation sees the full feature list. writeCascade treats an empty text as a
 * refusal.
 */
#include "tools/quellar/CascadeXml.h"

#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlWriter.h"

#include "platform/AtomicFile.h"

namespace quellar {

// Walks stages, trees and nodes in order and gives each old feature index a new number the first
// time it is met. For example, nodes using features 7, 3, 7 become 0, 1, 0, and only features 7
// and 3 are copied.
CascadeModel withUsedFeaturesOnly(const CascadeModel& model)
{
    CascadeModel out = model;
    out.haarFeatures.clear();
    out.lbpFeatures.clear();
    // Maps each old index to its new one, with -1 meaning not yet used. at() throws on a node
    // index outside the old list, and a negative index also throws because it turns into a huge
    // size_t.
    std::vector<int> newIndex(model.featureCount(), -1);
    for (Stage& stage : out.stages)
        for (WeakTree& tree : stage.trees)
            for (TreeNode& node : tree.nodes) {
                int& mapped = newIndex.at(static_cast<std::size_t>(node.featureIndex));
                if (mapped < 0) {
                    mapped = static_cast<int>(out.featureCount());
                    if (model.featureType == FeatureType::Haar)
                        out.haarFeatures.push_back(model.haarFeatures[node.featureIndex]);
                    else
                        out.lbpFeatures.push_back(model.lbpFeatures[node.featureIndex]);
                }
                node.featureIndex = mapped;
            }
    return out;
}

namespace {

// Only ASCII letters and digits pass and the empty word fails, so "GAB" passes while "a b" and
// "x<" fail.
bool isPlainWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

std::string cascadeXmlText(const CascadeModel& input, std::string& error)
{
    error = validateCascadeFile(input);
    if (!error.empty())
        return {};
    if (input.stages.size() < 2) {
        error = "A cascade needs at least two stages to be written.";
        return {};
    }
    const TrainingParameters& p = input.parameters;
    if (!isPlainWord(p.boostType) || !isPlainWord(p.mode)) {
        error = "The boost type and the mode must be plain words.";
        return {};
    }
    return currentLayoutXml(withUsedFeaturesOnly(input));
}

// `error` is filled either by cascadeXmlText or by the atomic save.
bool writeCascade(const CascadeModel& model, const std::string& path, std::string& error)
{
    const std::string text = cascadeXmlText(model, error);
    if (text.empty())
        return false;
    return platform::saveFileAtomically(path, text, &error);
}

} // namespace quellar
