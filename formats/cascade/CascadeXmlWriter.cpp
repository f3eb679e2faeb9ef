/*
 * Turns a CascadeModel into the text of a cascade file in the current layout and saves that text.
 * writeCascade calls cascadeXmlText, which validates the model and requires at least two stages
 * and a boost type and mode made of plain words. It then keeps only the features the trees use,
 * through withUsedFeaturesOnly, and has currentLayoutXml print the result. Numbers go through
 * floatText and doubleText so each one reads back as the same value. The file reaches the disk
 * only through platform::saveFileAtomically, and only when the text is non-empty.
 */
#include "formats/cascade/CascadeXmlWriter.h"

#include "formats/cascade/CascadeValidation.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace cascade {

// std::to_chars without a precision gives the shortest text that parses back to the same float. If
// going through a double does not give that float back, %.17g prints enough digits for the float's
// exact value.
std::string floatText(float value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // The loader reads through a double; make sure that road gives back the very same float.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != value) {
        std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(value));
        text = buffer;
    }
    return text;
}

// Shortest text that parses back to exactly this double.
std::string doubleText(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string currentLayoutXml(const CascadeModel& model)
{
    const TrainingParameters& p = model.parameters;
    // The feature type decides what follows each node: a Haar node carries one threshold and an
    // LBP node carries its subset words. It also sets maxCatCount, which is 0 for Haar and 256 for
    // LBP.
    const bool haar = model.featureType == FeatureType::Haar;

    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n"
        << "<opencv_storage>\n"
        << "<cascade>\n"
        << "  <stageType>BOOST</stageType>\n"
        << "  <featureType>" << featureTypeWord(model.featureType) << "</featureType>\n"
        << "  <height>" << model.height << "</height>\n"
        << "  <width>" << model.width << "</width>\n"
        << "  <stageParams>\n"
        << "    <boostType>" << p.boostType << "</boostType>\n"
        << "    <minHitRate>" << doubleText(p.minHitRate) << "</minHitRate>\n"
        << "    <maxFalseAlarm>" << doubleText(p.maxFalseAlarm) << "</maxFalseAlarm>\n"
        << "    <weightTrimRate>" << doubleText(p.weightTrimRate) << "</weightTrimRate>\n"
        << "    <maxDepth>" << p.maxDepth << "</maxDepth>\n"
        << "    <maxWeakCount>" << p.maxWeakCount << "</maxWeakCount></stageParams>\n"
        << "  <featureParams>\n"
        << "    <maxCatCount>" << (haar ? 0 : 256) << "</maxCatCount>\n"
        << "    <featSize>1</featSize>\n"
        << "    <mode>" << p.mode << "</mode></featureParams>\n"
        << "  <stageNum>" << model.stages.size() << "</stageNum>\n"
        << "  <stages>\n";
    // Each stage stores its tree count as maxWeakCount. The comment holding the stage index is
    // only there for a person reading the file.
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        const Stage& stage = model.stages[s];
        out << "    <!-- stage " << s << " -->\n"
            << "    <_>\n"
            << "      <maxWeakCount>" << stage.trees.size() << "</maxWeakCount>\n"
            << "      <stageThreshold>" << floatText(stage.threshold) << "</stageThreshold>\n"
            << "      <weakClassifiers>\n";
        for (const WeakTree& tree : stage.trees) {
            out << "        <_>\n"
                << "          <internalNodes>\n           ";
            for (const TreeNode& node : tree.nodes) {
                // Every node is written as left, right and feature index, then its split data, all
                // separated by spaces inside internalNodes.
                out << ' ' << node.left << ' ' << node.right << ' ' << node.featureIndex;
                if (haar) {
                    out << ' ' << floatText(node.threshold);
                } else {
                    for (std::int32_t word : node.subset)
                        out << ' ' << word;
                }
            }
            out << "</internalNodes>\n"
                << "          <leafValues>\n           ";
            for (float leaf : tree.leaves)
                out << ' ' << floatText(leaf);
            out << "</leafValues></_>\n";
        }
        out << "      </weakClassifiers></_>\n";
    }
    out << "  </stages>\n"
        << "  <features>\n";
    // Features are written in the model's order, so the feature indices in the nodes refer to
    // these entries.
    if (haar) {
        for (const HaarFeature& feature : model.haarFeatures) {
            out << "    <_>\n"
                << "      <rects>\n";
            for (const HaarRect& r : feature.rects)
                out << "        <_>" << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << ' ' << floatText(r.weight)
                    << "</_>\n";
            out << "      </rects>\n"
                << "      <tilted>" << (feature.tilted ? 1 : 0) << "</tilted></_>\n";
        }
    } else {
        for (const LbpFeature& f : model.lbpFeatures)
            out << "    <_>\n"
                << "      <rect>" << f.x << ' ' << f.y << ' ' << f.w << ' ' << f.h << "</rect></_>\n";
    }
    out << "  </features>\n"
        << "</cascade>\n"
        << "</opencv_storage>\n";
    return out.str();
}

CascadeModel withUsedFeaturesOnly(const CascadeModel& model)
{
    CascadeModel out = model;
    out.haarFeatures.clear();
    out.lbpFeatures.clear();
    // newIndex maps each old feature index to its new one and holds -1 until that feature is first
    // used. at() throws std::out_of_range for an index past the old feature count. For example,
    // trees using features 5, 2, 5 map 5 to 0 and 2 to 1, leaving two features in the order 5, 2.
    std::vector<int> newIndex(model.featureCount(), -1);
    for (Stage& stage : out.stages)
        for (WeakTree& tree : stage.trees)
            for (TreeNode& node : tree.nodes) {
                int& mapped = newIndex.at(static_cast<std::size_t>(node.featureIndex));
                if (mapped < 0) {
                    // The next new index is the number of features already copied, so the
                    // renumbering runs from 0 with no gaps.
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

// Only ASCII letters and digits pass, so the word can sit between tags without any escaping. An
// empty word fails.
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
    // An empty string from validateCascadeFile means the model passed. The check runs before
    // withUsedFeaturesOnly so that step works on a model that has already been checked.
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

bool writeCascade(const CascadeModel& model, const std::string& path, std::string& error)
{
    const std::string text = cascadeXmlText(model, error);
    // Empty text means cascadeXmlText refused the model and has already set error, so nothing is
    // saved.
    if (text.empty())
        return false;
    return platform::saveFileAtomically(path, text, &error);
}

} // namespace cascade
