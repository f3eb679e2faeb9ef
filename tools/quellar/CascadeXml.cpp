#include "tools/quellar/CascadeXml.h"

#include "tools/quellar/CascadeValidation.h"

#include <opencv2/core.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace quellar {

namespace {

// Debian's largest cascade is under 3 MiB; anything far beyond is not a cascade.
constexpr std::uintmax_t kLargestCascadeFile = 256ull * 1024 * 1024;

class ReadFault {
public:
    explicit ReadFault(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

int readInt(const cv::FileNode& node, const std::string& what)
{
    if (!node.isInt())
        throw ReadFault(what + " is not a whole number.");
    return static_cast<int>(node);
}

float readFloat(const cv::FileNode& node, const std::string& what)
{
    if (!node.isInt() && !node.isReal())
        throw ReadFault(what + " is not a number.");
    const double value = node.isInt() ? static_cast<double>(static_cast<int>(node)) : static_cast<double>(node);
    const auto asFloat = static_cast<float>(value);
    if (!std::isfinite(asFloat))
        throw ReadFault(what + " is not a finite number.");
    return asFloat;
}

std::string readWord(const cv::FileNode& node, const std::string& what)
{
    if (!node.isString())
        throw ReadFault(what + " is missing.");
    return static_cast<std::string>(node);
}

// The numbers of a sequence element such as internalNodes; a single number is a sequence of one.
std::vector<cv::FileNode> numbersOf(const cv::FileNode& node, const std::string& what)
{
    std::vector<cv::FileNode> items;
    if (node.isSeq()) {
        items.reserve(node.size());
        for (const cv::FileNode& item : node)
            items.push_back(item);
    } else if (node.isInt() || node.isReal()) {
        items.push_back(node);
    } else {
        throw ReadFault(what + " is missing.");
    }
    return items;
}

void readParameters(const cv::FileNode& cascade, CascadeModel& model)
{
    TrainingParameters& p = model.parameters;
    const cv::FileNode stageParams = cascade["stageParams"];
    if (stageParams.isMap()) {
        if (stageParams["boostType"].isString())
            p.boostType = static_cast<std::string>(stageParams["boostType"]);
        if (stageParams["minHitRate"].isReal() || stageParams["minHitRate"].isInt())
            p.minHitRate = static_cast<double>(stageParams["minHitRate"]);
        if (stageParams["maxFalseAlarm"].isReal() || stageParams["maxFalseAlarm"].isInt())
            p.maxFalseAlarm = static_cast<double>(stageParams["maxFalseAlarm"]);
        if (stageParams["weightTrimRate"].isReal() || stageParams["weightTrimRate"].isInt())
            p.weightTrimRate = static_cast<double>(stageParams["weightTrimRate"]);
        if (stageParams["maxDepth"].isInt())
            p.maxDepth = static_cast<int>(stageParams["maxDepth"]);
        if (stageParams["maxWeakCount"].isInt())
            p.maxWeakCount = static_cast<int>(stageParams["maxWeakCount"]);
    }
    const cv::FileNode mode = cascade["featureParams"]["mode"];
    if (mode.isString())
        p.mode = static_cast<std::string>(mode);
}

void readFeatures(const cv::FileNode& cascade, CascadeModel& model)
{
    const cv::FileNode features = cascade["features"];
    if (!features.isSeq())
        throw ReadFault("The features section is missing.");
    std::size_t index = 0;
    for (const cv::FileNode& feature : features) {
        const std::string where = "Feature " + std::to_string(index);
        if (model.featureType == FeatureType::Haar) {
            const cv::FileNode rects = feature["rects"];
            if (!rects.isSeq())
                throw ReadFault(where + ": rects is missing.");
            if (rects.size() < 2 || rects.size() > 3)
                throw ReadFault(where + " has " + std::to_string(rects.size()) + " rectangles (2 or 3 are allowed).");
            HaarFeature haar;
            for (const cv::FileNode& rect : rects) {
                const auto numbers = numbersOf(rect, where + ": a rectangle");
                if (numbers.size() != 5)
                    throw ReadFault(where + ": a rectangle holds " + std::to_string(numbers.size()) +
                                    " numbers instead of x, y, width, height and weight.");
                haar.rects.push_back(HaarRect{readInt(numbers[0], where + ": x"), readInt(numbers[1], where + ": y"),
                                              readInt(numbers[2], where + ": width"),
                                              readInt(numbers[3], where + ": height"),
                                              readFloat(numbers[4], where + ": a weight")});
            }
            const cv::FileNode tilted = feature["tilted"];
            haar.tilted = !tilted.empty() && readInt(tilted, where + ": tilted") != 0;
            model.haarFeatures.push_back(std::move(haar));
        } else {
            const auto numbers = numbersOf(feature["rect"], where + ": rect");
            if (numbers.size() != 4)
                throw ReadFault(where + ": rect holds " + std::to_string(numbers.size()) +
                                " numbers instead of x, y, width and height.");
            model.lbpFeatures.push_back(LbpFeature{readInt(numbers[0], where + ": x"), readInt(numbers[1], where + ": y"),
                                                   readInt(numbers[2], where + ": width"),
                                                   readInt(numbers[3], where + ": height")});
        }
        ++index;
    }
}

void readStages(const cv::FileNode& cascade, CascadeModel& model)
{
    const cv::FileNode stages = cascade["stages"];
    if (!stages.isSeq() || stages.size() == 0)
        throw ReadFault("The cascade has no stage.");
    const bool haar = model.featureType == FeatureType::Haar;
    const std::size_t numbersPerNode = haar ? 4 : 3 + 8;
    std::size_t s = 0;
    for (const cv::FileNode& stageNode : stages) {
        const std::string stageWhere = "Stage " + std::to_string(s);
        Stage stage;
        stage.threshold = readFloat(stageNode["stageThreshold"], stageWhere + ": stageThreshold");
        const cv::FileNode weak = stageNode["weakClassifiers"];
        if (!weak.isSeq() || weak.size() == 0)
            throw ReadFault(stageWhere + " has no weak classifier.");
        std::size_t t = 0;
        for (const cv::FileNode& treeNode : weak) {
            const std::string where = stageWhere + ", tree " + std::to_string(t);
            const auto numbers = numbersOf(treeNode["internalNodes"], where + ": internalNodes");
            if (numbers.empty() || numbers.size() % numbersPerNode != 0)
                throw ReadFault(where + ": internalNodes holds " + std::to_string(numbers.size()) +
                                " numbers, not a multiple of " + std::to_string(numbersPerNode) + ".");
            WeakTree tree;
            for (std::size_t i = 0; i < numbers.size(); i += numbersPerNode) {
                TreeNode node;
                node.left = readInt(numbers[i], where + ": a left child");
                node.right = readInt(numbers[i + 1], where + ": a right child");
                node.featureIndex = readInt(numbers[i + 2], where + ": a feature index");
                if (haar) {
                    node.threshold = readFloat(numbers[i + 3], where + ": a node threshold");
                } else {
                    for (std::size_t k = 0; k < 8; ++k)
                        node.subset[k] = readInt(numbers[i + 3 + k], where + ": a subset word");
                }
                tree.nodes.push_back(node);
            }
            for (const cv::FileNode& leaf : numbersOf(treeNode["leafValues"], where + ": leafValues"))
                tree.leaves.push_back(readFloat(leaf, where + ": a leaf value"));
            stage.trees.push_back(std::move(tree));
            ++t;
        }
        model.stages.push_back(std::move(stage));
        ++s;
    }
}

void readCascadeNode(const cv::FileStorage& storage, CascadeModel& model)
{
    const cv::FileNode cascade = storage["cascade"];
    if (!cascade.isMap()) {
        const cv::FileNode top = storage.getFirstTopLevelNode();
        if (top.isMap() && !top["stages"].empty())
            throw ReadFault("The file has the older cascade layout without stageType; it cannot be read.");
        throw ReadFault("The file holds no cascade.");
    }
    if (cascade["stageType"].empty())
        throw ReadFault("The file has the older cascade layout without stageType; it cannot be read.");
    const std::string stageType = readWord(cascade["stageType"], "stageType");
    if (stageType != "BOOST")
        throw ReadFault("The stage type is \"" + stageType + "\"; only BOOST is supported.");
    const std::string featureType = readWord(cascade["featureType"], "featureType");
    if (featureType == featureTypeWord(FeatureType::Haar))
        model.featureType = FeatureType::Haar;
    else if (featureType == featureTypeWord(FeatureType::Lbp))
        model.featureType = FeatureType::Lbp;
    else
        throw ReadFault("The feature type is \"" + featureType + "\"; only HAAR and LBP are supported.");
    model.width = readInt(cascade["width"], "width");
    model.height = readInt(cascade["height"], "height");
    if (model.width < 3 || model.height < 3)
        throw ReadFault("The window " + std::to_string(model.width) + "x" + std::to_string(model.height) +
                        " is too small (at least 3x3).");
    const cv::FileNode featureParams = cascade["featureParams"];
    if (!featureParams.isMap())
        throw ReadFault("The featureParams section is missing.");
    const int maxCatCount = readInt(featureParams["maxCatCount"], "maxCatCount");
    const int expectedCatCount = model.featureType == FeatureType::Haar ? 0 : 256;
    if (maxCatCount != expectedCatCount)
        throw ReadFault("maxCatCount is " + std::to_string(maxCatCount) + "; " + featureType + " cascades need " +
                        std::to_string(expectedCatCount) + ".");
    readParameters(cascade, model);
    readFeatures(cascade, model);
    readStages(cascade, model);
}

} // namespace

bool readCascadeText(const std::string& text, CascadeModel& model, std::string& error)
{
    model = CascadeModel{};
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '<') {
        error = "The file is not XML.";
        return false;
    }
    try {
        const cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!storage.isOpened()) {
            error = "The file is not XML that OpenCV can read.";
            return false;
        }
        readCascadeNode(storage, model);
    } catch (const ReadFault& fault) {
        error = fault.text();
        return false;
    } catch (const cv::Exception& e) {
        error = "The file is not XML that OpenCV can read: " + e.msg;
        return false;
    } catch (const std::exception& e) {
        error = std::string("The file cannot be read: ") + e.what();
        return false;
    }
    error = validateCascade(model);
    return error.empty();
}

bool readCascade(const std::string& path, CascadeModel& model, std::string& error)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "No cascade file at " + path + ".";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error = "Cannot read " + path + ".";
        return false;
    }
    if (size > kLargestCascadeFile) {
        error = path + " is too large to be a cascade.";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) {
        error = "Cannot read " + path + ".";
        return false;
    }
    return readCascadeText(text, model, error);
}

CascadeModel withUsedFeaturesOnly(const CascadeModel& model)
{
    CascadeModel out = model;
    out.haarFeatures.clear();
    out.lbpFeatures.clear();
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

std::string doubleText(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

namespace {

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
    error = validateCascade(input);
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
    const CascadeModel model = withUsedFeaturesOnly(input);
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
    for (std::size_t s = 0; s < model.stages.size(); ++s) {
        const Stage& stage = model.stages[s];
        out << "    <!-- stage " << s << " -->\n"
            << "    <_>\n"
            << "      <maxWeakCount>" << stage.trees.size() << "</maxWeakCount>\n"
            << "      <stageThreshold>" << floatText(stage.threshold) << "</stageThreshold>\n"
            << "      <weakClassifiers>\n";
        for (std::size_t t = 0; t < stage.trees.size(); ++t) {
            const WeakTree& tree = stage.trees[t];
            out << "        <_>\n"
                << "          <internalNodes>\n           ";
            for (const TreeNode& node : tree.nodes) {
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

std::string cascadeTemporaryPath(const std::string& target)
{
    return target + ".part";
}

bool writeCascade(const CascadeModel& model, const std::string& path, std::string& error)
{
    const std::string text = cascadeXmlText(model, error);
    if (text.empty())
        return false;
    const std::string temporary = cascadeTemporaryPath(path);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(temporary, ec)) && !fs::is_regular_file(fs::symlink_status(temporary, ec))) {
        error = "Cannot write " + temporary + ": something else is in its place.";
        return false;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "Cannot create " + temporary + ".";
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            error = "Cannot write " + temporary + ".";
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = "Cannot replace " + path + ": " + ec.message() + ".";
        return false;
    }
    return true;
}

} // namespace quellar
