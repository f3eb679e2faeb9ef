#include "formats/cascade/CascadeXmlReader.h"

#include "formats/cascade/CascadeValidation.h"
#include "formats/cascade/CascadeXmlWriter.h"

#include "platform/RegularFile.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cascade {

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

// A Haar feature: two or three rectangles of x, y, width, height and weight, and whether it is
// tilted. `where` names it in a refusal.
HaarFeature readHaarFeature(const cv::FileNode& feature, const std::string& where)
{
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
                                      readInt(numbers[2], where + ": width"), readInt(numbers[3], where + ": height"),
                                      readFloat(numbers[4], where + ": a weight")});
    }
    const cv::FileNode tilted = feature["tilted"];
    haar.tilted = !tilted.empty() && readInt(tilted, where + ": tilted") != 0;
    return haar;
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
            model.haarFeatures.push_back(readHaarFeature(feature, where));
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

// The stages of either layout: each stage's threshold and its list of trees, none empty, each
// tree read by `readTree` (given the tree's node and its name for a refusal).
template <class ReadTree>
void readStageList(const cv::FileNode& stages, const char* thresholdName, const char* treesName,
                   CascadeModel& model, const ReadTree& readTree)
{
    if (!stages.isSeq() || stages.size() == 0)
        throw ReadFault("The cascade has no stage.");
    std::size_t s = 0;
    for (const cv::FileNode& stageNode : stages) {
        const std::string stageWhere = "Stage " + std::to_string(s++);
        Stage stage;
        stage.threshold = readFloat(stageNode[thresholdName], stageWhere + ": " + thresholdName);
        const cv::FileNode trees = stageNode[treesName];
        if (!trees.isSeq() || trees.size() == 0)
            throw ReadFault(stageWhere + " has no weak classifier.");
        std::size_t t = 0;
        for (const cv::FileNode& treeNode : trees)
            stage.trees.push_back(readTree(treeNode, stageWhere + ", tree " + std::to_string(t++)));
        model.stages.push_back(std::move(stage));
    }
}

void readStages(const cv::FileNode& cascade, CascadeModel& model)
{
    const bool haar = model.featureType == FeatureType::Haar;
    const std::size_t numbersPerNode = haar ? 4 : 3 + 8;
    readStageList(cascade["stages"], "stageThreshold", "weakClassifiers", model,
                  [&](const cv::FileNode& treeNode, const std::string& where) {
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
                      return tree;
                  });
}

// One child of a node in the older layout: a leaf value (`valueName`, numbered in the order the
// tree's values come, as OpenCV numbers them when it converts the layout) or the index of a later
// node of the same tree (`nodeName`); never both, never neither.
int readOlderChild(const cv::FileNode& node, const char* valueName, const char* nodeName, WeakTree& tree,
                   const std::string& where)
{
    const cv::FileNode value = node[valueName];
    const cv::FileNode next = node[nodeName];
    if (value.empty() == next.empty())
        throw ReadFault(where + " needs either " + valueName + " or " + nodeName + ".");
    if (!value.empty()) {
        const int leaf = -static_cast<int>(tree.leaves.size());
        tree.leaves.push_back(readFloat(value, where + ": " + valueName));
        return leaf;
    }
    const int index = readInt(next, where + ": " + nodeName);
    if (index <= 0)
        throw ReadFault(where + ": " + nodeName + " is " + std::to_string(index) + ", not a node below the root.");
    return index;
}

// The older layout, read into the same model as OpenCV converts it: the window from size, every
// node's feature appended to the feature list in the order the nodes come, a third rectangle
// without weight dropped. Stage parents and successors (parent, next) are not read: OpenCV
// ignores them and they never reach it.
void readOlderLayout(const cv::FileNode& root, CascadeModel& model)
{
    model.layout = CascadeLayout::Older;
    model.featureType = FeatureType::Haar;
    const auto size = numbersOf(root["size"], "size");
    if (size.size() != 2)
        throw ReadFault("size holds " + std::to_string(size.size()) + " numbers instead of width and height.");
    model.width = readInt(size[0], "The window width");
    model.height = readInt(size[1], "The window height");
    readStageList(root["stages"], "stage_threshold", "trees", model,
                  [&](const cv::FileNode& treeNode, const std::string& where) {
                      if (!treeNode.isSeq() || treeNode.size() == 0)
                          throw ReadFault(where + " has no node.");
                      WeakTree tree;
                      std::size_t n = 0;
                      for (const cv::FileNode& node : treeNode) {
                          const std::string nodeWhere = where + ", node " + std::to_string(n++);
                          if (!node.isMap() || !node["feature"].isMap())
                              throw ReadFault(nodeWhere + " has no feature.");
                          HaarFeature feature = readHaarFeature(node["feature"], nodeWhere + ", its feature");
                          if (feature.rects.size() == 3 && std::fabs(feature.rects[2].weight) < FLT_EPSILON)
                              feature.rects.pop_back();
                          TreeNode out;
                          out.featureIndex = static_cast<int>(model.haarFeatures.size());
                          model.haarFeatures.push_back(std::move(feature));
                          out.threshold = readFloat(node["threshold"], nodeWhere + ": threshold");
                          out.left = readOlderChild(node, "left_val", "left_node", tree, nodeWhere);
                          out.right = readOlderChild(node, "right_val", "right_node", tree, nodeWhere);
                          tree.nodes.push_back(out);
                      }
                      return tree;
                  });
}

// Whether the text is well-formed XML of a size OpenCV's XML reader copes with, checked before
// that reader sees it: it crashes on some malformed files (an attribute cut off at the end of
// the file, a NUL inside the declaration), recurses once per level of nesting (about 25,000
// levels overflow the stack), and takes its time over every element and number. Empty when the
// text passes; otherwise a sentence saying what is wrong. Document type declarations are
// refused: a cascade never has one. The lists whose length makes OpenCV's cascade reader slow
// (stages, weak classifiers, features) are counted here too, so that a file far too large is
// refused as soon as the count passes the limit, before anything is parsed.
class XmlCheck {
public:
    // The whole text, or only its beginning: then only the limits are checked, since the rest
    // may close what is open, and the check ends quietly where the beginning's XML does.
    enum class Part { Whole, Beginning };

    explicit XmlCheck(std::string_view text, Part part = Part::Whole) : m_text(text), m_part(part) {}

    std::string run()
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        if (m_part == Part::Whole)
            for (unsigned char c : m_text)
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    return malformed(c == 0 ? "it holds a zero byte" : "it holds a control character");
        while (m_pos < m_text.size()) {
            if (const std::string fault = m_text[m_pos] == '<' ? markup() : characters(); !fault.empty()) {
                if (m_tooLarge)
                    return fault;
                return m_part == Part::Whole ? malformed(fault + " (byte " + std::to_string(m_pos) + ")") : std::string();
            }
        }
        if (m_part == Part::Beginning)
            return {};
        if (!m_open.empty())
            return malformed("the element <" + std::string(m_open.back().name) + "> is not closed");
        if (!m_seenRoot)
            return malformed("it holds no element");
        return {};
    }

private:
    struct OpenElement {
        std::string_view name;
        std::size_t children = 0;
    };

    static std::string malformed(const std::string& fault) { return "The file is not well-formed XML: " + fault + "."; }
    static bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
    static bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // A fault that is a limit passed, not a flaw in the XML: said as it is.
    std::string tooLarge(std::string sentence)
    {
        m_tooLarge = true;
        return sentence;
    }
    static std::string moreThan(std::size_t limit, const char* what)
    {
        return "more than " + std::to_string(limit) + " " + what;
    }

    // One more element, attribute or word of text for OpenCV to parse.
    std::string countValue()
    {
        if (++m_values > CascadeXmlLimits::kValues)
            return tooLarge("The file holds " + moreThan(CascadeXmlLimits::kValues, "elements and values") + ".");
        return {};
    }

    // A new element inside the innermost open one: its depth, and the lists it lengthens.
    std::string countElement()
    {
        if (m_open.size() + 1 > CascadeXmlLimits::kNesting)
            return tooLarge("The file nests elements " + moreThan(CascadeXmlLimits::kNesting, "levels") + " deep.");
        if (m_open.empty())
            return countValue();
        using L = CascadeLimits;
        const std::string_view parent = m_open.back().name;
        const std::size_t children = ++m_open.back().children;
        if (parent == "stages" && children > L::kStages)
            return tooLarge("The cascade has " + moreThan(L::kStages, "stages") + ".");
        if (parent == "weakClassifiers" || parent == "trees") {
            if (children > L::kWeakPerStage)
                return tooLarge("A stage has " + moreThan(L::kWeakPerStage, "weak classifiers") + ".");
            if (++m_weakClassifiers > L::kWeakClassifiers)
                return tooLarge("The cascade has " + moreThan(L::kWeakClassifiers, "weak classifiers") + ".");
        }
        if (parent == "features" && children > L::kFeatures)
            return tooLarge("The cascade has " + moreThan(L::kFeatures, "features") + ".");
        return countValue();
    }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos, prefix.size()) == prefix; }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }
    std::string_view name()
    {
        const std::size_t start = m_pos;
        if (m_pos < m_text.size() && isNameStart(static_cast<unsigned char>(m_text[m_pos])))
            while (++m_pos < m_text.size() && isNameChar(static_cast<unsigned char>(m_text[m_pos]))) {
            }
        return m_text.substr(start, m_pos - start);
    }
    // Moves past `end`, which must come.
    bool skipPast(std::string_view end)
    {
        const std::size_t at = m_text.find(end, m_pos);
        if (at == std::string_view::npos)
            return false;
        m_pos = at + end.size();
        return true;
    }
    // An entity or character reference at m_pos ("&"), moved past.
    bool reference()
    {
        const std::size_t semicolon = m_text.find(';', m_pos);
        if (semicolon == std::string_view::npos || semicolon - m_pos > 12)
            return false;
        const std::string_view body = m_text.substr(m_pos + 1, semicolon - m_pos - 1);
        m_pos = semicolon + 1;
        if (body == "lt" || body == "gt" || body == "amp" || body == "quot" || body == "apos")
            return true;
        if (body.size() < 2 || body[0] != '#')
            return false;
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    }

    // Text up to the next markup; each word of it is one value (a number, for OpenCV).
    std::string characters()
    {
        bool inWord = false;
        while (m_pos < m_text.size() && m_text[m_pos] != '<') {
            const char c = m_text[m_pos];
            if (m_open.empty() && !isBlank(c))
                return "text outside the root element";
            if (isBlank(c)) {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                if (std::string fault = countValue(); !fault.empty())
                    return fault;
            }
            if (c == '&') {
                if (!reference())
                    return "a bad reference";
            } else {
                ++m_pos;
            }
        }
        return {};
    }

    std::string markup()
    {
        if (startsWith("<?"))
            return skipPast("?>") ? std::string() : "an unfinished declaration";
        if (startsWith("<!--"))
            return skipPast("-->") ? std::string() : "an unfinished comment";
        if (startsWith("<![CDATA[")) {
            if (m_open.empty())
                return "character data outside the root element";
            if (std::string fault = countValue(); !fault.empty())
                return fault;
            return skipPast("]]>") ? std::string() : "unfinished character data";
        }
        if (startsWith("<!"))
            return "a document type declaration";
        if (startsWith("</")) {
            m_pos += 2;
            const std::string_view closing = name();
            skipBlanks();
            if (closing.empty() || m_pos >= m_text.size() || m_text[m_pos] != '>')
                return "a bad closing tag";
            ++m_pos;
            if (m_open.empty() || m_open.back().name != closing)
                return "</" + std::string(closing) + "> closes nothing open";
            m_open.pop_back();
            return {};
        }
        ++m_pos;
        const std::string_view element = name();
        if (element.empty())
            return "a bad tag";
        if (m_open.empty() && m_seenRoot)
            return "a second root element";
        m_seenRoot = true;
        if (std::string fault = countElement(); !fault.empty())
            return fault;
        std::vector<std::string_view> attributes;
        while (true) {
            const std::size_t before = m_pos;
            skipBlanks();
            if (m_pos >= m_text.size())
                return "an unfinished tag";
            if (m_text[m_pos] == '>') {
                ++m_pos;
                m_open.push_back({element});
                return {};
            }
            if (startsWith("/>")) {
                m_pos += 2;
                return {};
            }
            if (m_pos == before)
                return "attributes without a blank between them";
            const std::string_view attribute = name();
            if (attribute.empty())
                return "a bad attribute";
            // A cascade's elements carry at most a type_id; the bound also keeps the check for
            // repeated attributes short.
            if (attributes.size() == CascadeXmlLimits::kAttributes)
                return tooLarge("An element has " + moreThan(CascadeXmlLimits::kAttributes, "attributes") + ".");
            if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end())
                return "an attribute given twice";
            attributes.push_back(attribute);
            if (std::string fault = countValue(); !fault.empty())
                return fault;
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                return "an attribute without a value";
            ++m_pos;
            skipBlanks();
            if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                return "an attribute value without quotes";
            const char quote = m_text[m_pos++];
            while (m_pos < m_text.size() && m_text[m_pos] != quote) {
                if (m_text[m_pos] == '<')
                    return "a \"<\" inside an attribute value";
                if (m_text[m_pos] == '&') {
                    if (!reference())
                        return "a bad reference";
                } else {
                    ++m_pos;
                }
            }
            if (m_pos >= m_text.size())
                return "an unfinished attribute value";
            ++m_pos;
        }
    }

    std::string_view m_text;
    Part m_part;
    std::size_t m_pos = 0;
    std::vector<OpenElement> m_open;
    bool m_seenRoot = false;
    bool m_tooLarge = false;
    std::size_t m_values = 0;
    std::size_t m_weakClassifiers = 0;
};

void readCurrentLayout(const cv::FileNode& cascade, CascadeModel& model)
{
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

void readCascadeNode(const cv::FileStorage& storage, CascadeModel& model)
{
    const cv::FileNode cascade = storage["cascade"];
    if (cascade.isMap() && !cascade["stageType"].empty()) {
        readCurrentLayout(cascade, model);
        return;
    }
    // OpenCV converts the older layout from the file's first top-level node, whatever its name.
    const cv::FileNode first = storage.getFirstTopLevelNode();
    if (first.isMap() && !first["size"].empty()) {
        readOlderLayout(first, model);
        return;
    }
    if (cascade.isMap() || (first.isMap() && !first["stages"].empty()))
        throw ReadFault("The cascade has neither the current layout's stageType nor the older layout's size.");
    throw ReadFault("The file holds no cascade.");
}

} // namespace

bool readCascadeText(const std::string& text, cv::FileStorage& storage, CascadeModel& model, std::string& error)
{
    model = CascadeModel{};
    storage.release();
    // OpenCV picks YAML or JSON by the first characters, and its parsers abort the process or
    // loop for ever on some such files: only XML goes on, and only well-formed XML.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '<') {
        error = "The file is not XML.";
        return false;
    }
    if (std::string fault = XmlCheck(text).run(); !fault.empty()) {
        error = std::move(fault);
        return false;
    }
    try {
        storage.open(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!storage.isOpened()) {
            error = "The file is not XML that OpenCV can read.";
            return false;
        }
        readCascadeNode(storage, model);
        error = validateCascadeFile(model);
        // OpenCV reads the older layout only from a file it opens by name, converting it on the
        // way: the checked model, written in the current layout, is what it reads instead.
        if (error.empty() && model.layout == CascadeLayout::Older) {
            storage.release();
            storage.open(currentLayoutXml(model), cv::FileStorage::READ | cv::FileStorage::MEMORY);
            if (!storage.isOpened() || !storage["cascade"].isMap())
                error = "The cascade in the older layout could not be converted.";
        }
    } catch (const ReadFault& fault) {
        error = fault.text();
    } catch (const cv::Exception& e) {
        error = "The file is not XML that OpenCV can read: " + e.msg;
    } catch (const std::exception& e) {
        error = std::string("The file cannot be read: ") + e.what();
    }
    if (!error.empty())
        storage.release();
    return error.empty();
}

bool readCascadeText(const std::string& text, CascadeModel& model, std::string& error)
{
    cv::FileStorage storage;
    return readCascadeText(text, storage, model, error);
}

CascadeFileStatus readCascadeFile(const std::string& path, cv::FileStorage& storage, CascadeModel& model,
                                  std::string& error)
{
    model = CascadeModel{};
    storage.release();
    // Never a pipe or a device: opening one could wait for ever, reading one need never end.
    const int fd = platform::openRegularFile(path);
    if (fd < 0) {
        error = errno == ENOENT ? "No cascade file at " + path + "." : "Cannot read " + path + ": " + std::strerror(errno) + ".";
        return CascadeFileStatus::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uintmax_t>(info.st_size) > kLargestCascadeFile) {
        ::close(fd);
        error = path + " is too large to be a cascade.";
        return CascadeFileStatus::Unreadable;
    }
    // Read in pieces, and from the first MiB on the part read so far is checked against the
    // limits each time it has doubled: a file far past them is refused after a small part of
    // it, without the time and memory of reading it whole.
    constexpr std::size_t kPiece = 1 << 20;
    const auto size = static_cast<std::size_t>(info.st_size);
    std::string text;
    text.reserve(size);
    std::size_t nextCheck = kPiece;
    while (text.size() < size) {
        const std::size_t before = text.size();
        text.resize(std::min(size, before + kPiece));
        const ssize_t n = ::read(fd, text.data() + before, text.size() - before);
        if (n < 0 && errno == EINTR) {
            text.resize(before);
            continue;
        }
        if (n <= 0)
            break;
        text.resize(before + static_cast<std::size_t>(n));
        if (text.size() >= nextCheck && text.size() < size) {
            if (std::string fault = XmlCheck(text, XmlCheck::Part::Beginning).run(); !fault.empty()) {
                ::close(fd);
                error = std::move(fault);
                return CascadeFileStatus::Refused;
            }
            nextCheck *= 2;
        }
    }
    ::close(fd);
    if (text.size() != size) {
        error = "Cannot read " + path + ".";
        return CascadeFileStatus::Unreadable;
    }
    return readCascadeText(text, storage, model, error) ? CascadeFileStatus::Read : CascadeFileStatus::Refused;
}

bool readCascade(const std::string& path, CascadeModel& model, std::string& error)
{
    cv::FileStorage storage;
    return readCascadeFile(path, storage, model, error) == CascadeFileStatus::Read;
}

} // namespace cascade
