/*
 * Turns cascade XML into a CascadeModel and reports each failure as one sentence in `error`.
 * readCascade loads the bytes with readCascadeFileText, then readCascadeText refuses anything not
 * starting with "<" and any text XmlCheck finds malformed, before OpenCV's FileStorage parses it.
 * readCascadeNode then checks the header and fills the parameters, features and stages, in that
 * order, since the last two depend on the feature type. The result then goes through
 * validateCascade. The nested readers throw ReadFault, and readCascadeText catches it along with
 * OpenCV and standard exceptions, always releasing the storage on a failure. The model is cleared
 * first, so after a failure it holds only what was read before the fault.
 */
#include "detection/CascadeXmlReader.h"

#include "detection/CascadeValidation.h"

#include "platform/RegularFile.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace detection {

namespace {

// Debian's largest cascade is under 3 MiB; anything far beyond is not a cascade.
constexpr std::uintmax_t kLargestCascadeFile = 256ull * 1024 * 1024;

// Carries one finished error sentence out of the nested readers; readCascadeText is the only place
// that catches it and copies its text into `error`.
class ReadFault {
public:
    explicit ReadFault(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Only integer nodes pass: a real such as 3.0 is refused here even though it holds a whole value.
int readInt(const cv::FileNode& node, const std::string& what)
{
    if (!node.isInt())
        throw ReadFault(what + " is not a whole number.");
    return static_cast<int>(node);
}

// Integers and reals both pass, converted through double to float; a value finite as a double but
// beyond float range, such as 1e39, becomes infinite as a float and is refused.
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

// Any non-string node, including an absent one, gives the "is missing" sentence.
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
    // Callers index the result by position and check its size, so a lone number and a one-item
    // sequence look the same to them.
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

// Every field here is optional and nothing throws: an absent key, or one of the wrong type, leaves
// the model's default for that field.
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

// Relies on model.featureType being set already, which readCascadeNode does before calling it.
// Feature numbers in the messages count from 0, in file order.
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
            // A Haar feature must have 2 or 3 rectangles, each of exactly five numbers: x, y,
            // width and height as integers, then a finite weight.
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
            // An absent tilted node means not tilted; a present one must be an integer, and any
            // non-zero value counts as tilted.
            const cv::FileNode tilted = feature["tilted"];
            haar.tilted = !tilted.empty() && readInt(tilted, where + ": tilted") != 0;
            model.haarFeatures.push_back(std::move(haar));
        } else {
            // An LBP feature is one rectangle of four integers and carries no weight.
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

// Needs the feature type as readFeatures does; requires at least one stage and at least one tree
// per stage.
void readStages(const cv::FileNode& cascade, CascadeModel& model)
{
    const cv::FileNode stages = cascade["stages"];
    if (!stages.isSeq() || stages.size() == 0)
        throw ReadFault("The cascade has no stage.");
    const bool haar = model.featureType == FeatureType::Haar;
    // Each node is left, right and feature index, then either a Haar threshold (4 numbers) or
    // eight LBP subset words (3 + 8 = 11). For example, 22 LBP numbers give two nodes, while 12
    // are refused because 12 % 11 leaves 1.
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
            // Every leaf must be a finite number; this loop compares no counts between nodes and
            // leaves.
            for (const cv::FileNode& leaf : numbersOf(treeNode["leafValues"], where + ": leafValues"))
                tree.leaves.push_back(readFloat(leaf, where + ": a leaf value"));
            stage.trees.push_back(std::move(tree));
            ++t;
        }
        model.stages.push_back(std::move(stage));
        ++s;
    }
}

// Whether the text is well-formed XML, checked before OpenCV's XML reader sees it: that reader
// crashes on some malformed files (an attribute cut off at the end of the file, a NUL inside
// the declaration). Empty when it is; otherwise what is wrong, and where. Document type
// declarations are refused: a cascade never has one.
class XmlCheck {
public:
    explicit XmlCheck(std::string_view text) : m_text(text) {}

    std::string run()
    {
        // A fixed three-byte prefix is stepped over before markup scanning starts; byte positions
        // in the messages still count from the very first byte.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        // This runs over the whole text before any markup is parsed. A zero byte or other control
        // character is refused anywhere, even inside a comment or CDATA.
        for (unsigned char c : m_text)
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return c == 0 ? "it holds a zero byte" : "it holds a control character";
        // Each pass either moves m_pos forward or returns a fault: characters() stops only at "<"
        // or at the end, and markup() always consumes at least the "<". So the loop ends.
        while (m_pos < m_text.size()) {
            const std::string fault = m_text[m_pos] == '<' ? markup() : characters();
            if (!fault.empty())
                return fault + " (byte " + std::to_string(m_pos) + ")";
        }
        // Reached only when the whole text was consumed. An element still open means the file
        // ended inside it; no element at all means the text held only blanks, declarations or
        // comments.
        if (!m_open.empty())
            return "the element <" + std::string(m_open.back()) + "> is not closed";
        if (!m_seenRoot)
            return "it holds no element";
        return {};
    }

private:
    // Bytes from 0x80 up count as name bytes, so multi-byte UTF-8 names pass without being
    // decoded.
    static bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
    static bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos, prefix.size()) == prefix; }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }
    // Returns an empty view and leaves m_pos unchanged when the current byte cannot start a name;
    // callers treat empty as a fault.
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

    // Blanks may stand before and after the root element, but any other character there is
    // refused. Inside an element, each "&" must start a valid reference.
    std::string characters()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != '<') {
            const char c = m_text[m_pos];
            if (m_open.empty() && !isBlank(c))
                return "text outside the root element";
            if (c == '&') {
                if (!reference())
                    return "a bad reference";
            } else {
                ++m_pos;
            }
        }
        return {};
    }

    // The order of tests matters: "<!--" and "<![CDATA[" must be matched before the bare "<!"
    // check, or comments and CDATA would be refused as document type declarations.
    std::string markup()
    {
        // Declarations and processing instructions are skipped whole, up to the first "?>",
        // without checking their contents.
        if (startsWith("<?"))
            return skipPast("?>") ? std::string() : "an unfinished declaration";
        if (startsWith("<!--"))
            return skipPast("-->") ? std::string() : "an unfinished comment";
        if (startsWith("<![CDATA[")) {
            if (m_open.empty())
                return "character data outside the root element";
            return skipPast("]]>") ? std::string() : "unfinished character data";
        }
        if (startsWith("<!"))
            return "a document type declaration";
        // A closing tag is a name, optional blanks, then ">"; it must match the innermost open
        // element exactly, byte for byte.
        if (startsWith("</")) {
            m_pos += 2;
            const std::string_view closing = name();
            skipBlanks();
            if (closing.empty() || m_pos >= m_text.size() || m_text[m_pos] != '>')
                return "a bad closing tag";
            ++m_pos;
            if (m_open.empty() || m_open.back() != closing)
                return "</" + std::string(closing) + "> closes nothing open";
            m_open.pop_back();
            return {};
        }
        ++m_pos;
        const std::string_view element = name();
        if (element.empty())
            return "a bad tag";
        // Once the root has been seen, a start tag with nothing open is a second root.
        if (m_open.empty() && m_seenRoot)
            return "a second root element";
        m_seenRoot = true;
        std::vector<std::string_view> attributes;
        while (true) {
            // `before` is taken ahead of skipBlanks, so an attribute name straight after the
            // element name or a closing quote, as in `<a b="1"c="2">`, is caught because m_pos did
            // not move.
            const std::size_t before = m_pos;
            skipBlanks();
            if (m_pos >= m_text.size())
                return "an unfinished tag";
            if (m_text[m_pos] == '>') {
                ++m_pos;
                // Only a ">" opens an element; "/>" closes it at once, so an empty element needs
                // no closing tag.
                m_open.push_back(element);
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
            // Attribute names are compared as exact bytes, so the same name given twice is
            // refused.
            if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end())
                return "an attribute given twice";
            attributes.push_back(attribute);
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                return "an attribute without a value";
            ++m_pos;
            skipBlanks();
            if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                return "an attribute value without quotes";
            const char quote = m_text[m_pos++];
            // The value ends at the same kind of quote that opened it, so the other quote may
            // appear inside; "<" is refused and each "&" must be a valid reference.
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

    // A view only: the checked text must outlive this object, and every name in m_open points into
    // it.
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::vector<std::string_view> m_open;
    bool m_seenRoot = false;
};

// The order of the checks fixes which fault is reported first: stageType, featureType, window
// size, maxCatCount, then the optional parameters, the features and the stages.
void readCascadeNode(const cv::FileStorage& storage, CascadeModel& model)
{
    const cv::FileNode cascade = storage["cascade"];
    if (!cascade.isMap()) {
        // Without a "cascade" map, a first top-level map holding stages is reported as the older
        // layout; anything else is reported as holding no cascade.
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
    // Both sides must be at least 3; for example, a 2x24 window is refused here before any feature
    // is read.
    if (model.width < 3 || model.height < 3)
        throw ReadFault("The window " + std::to_string(model.width) + "x" + std::to_string(model.height) +
                        " is too small (at least 3x3).");
    const cv::FileNode featureParams = cascade["featureParams"];
    if (!featureParams.isMap())
        throw ReadFault("The featureParams section is missing.");
    const int maxCatCount = readInt(featureParams["maxCatCount"], "maxCatCount");
    // maxCatCount must be exactly 0 for Haar and 256 for LBP. For example, an LBP file with 0 gets
    // a sentence naming both numbers.
    const int expectedCatCount = model.featureType == FeatureType::Haar ? 0 : 256;
    if (maxCatCount != expectedCatCount)
        throw ReadFault("maxCatCount is " + std::to_string(maxCatCount) + "; " + featureType + " cascades need " +
                        std::to_string(expectedCatCount) + ".");
    readParameters(cascade, model);
    readFeatures(cascade, model);
    readStages(cascade, model);
}

} // namespace

// On success the storage is left open on the parsed text, so a caller can keep using its nodes.
// Every failure path below releases it, and the model is cleared first.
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
    if (const std::string fault = XmlCheck(text).run(); !fault.empty()) {
        error = "The file is not well-formed XML: " + fault + ".";
        return false;
    }
    try {
        // With MEMORY the string is the XML itself and is not taken as a path.
        storage.open(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!storage.isOpened()) {
            error = "The file is not XML that OpenCV can read.";
            return false;
        }
        readCascadeNode(storage, model);
    } catch (const ReadFault& fault) {
        error = fault.text();
        storage.release();
        return false;
    } catch (const cv::Exception& e) {
        error = "The file is not XML that OpenCV can read: " + e.msg;
        storage.release();
        return false;
    } catch (const std::exception& e) {
        error = std::string("The file cannot be read: ") + e.what();
        storage.release();
        return false;
    }
    // Uses the default rule, so a cascade must have at least one stage here as well; a cascade
    // that fails validation also releases the storage.
    error = validateCascade(model);
    if (!error.empty())
        storage.release();
    return error.empty();
}

// For callers that need only the model: the local storage is discarded when this returns.
bool readCascadeText(const std::string& text, CascadeModel& model, std::string& error)
{
    cv::FileStorage storage;
    return readCascadeText(text, storage, model, error);
}

// Fills `text` with the whole file or reports one sentence. A missing file is told apart from
// other open errors by errno.
bool readCascadeFileText(const std::string& path, std::string& text, std::string& error)
{
    // Never a pipe or a device: opening one could wait for ever, reading one need never end.
    const int fd = platform::openRegularFile(path);
    if (fd < 0) {
        error = errno == ENOENT ? "No cascade file at " + path + "." : "Cannot read " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    struct stat info {};
    // The size comes from fstat, and a file above 256 MiB is refused before any byte is read; a
    // failing fstat is given the same message.
    if (::fstat(fd, &info) != 0 || static_cast<std::uintmax_t>(info.st_size) > kLargestCascadeFile) {
        ::close(fd);
        error = path + " is too large to be a cascade.";
        return false;
    }
    // The buffer is sized once from fstat; reads retry after EINTR and stop at end of file or on
    // an error.
    text.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Fewer bytes than fstat reported, for example from a file that shrank meanwhile or a read
    // error, count as unreadable.
    if (got != text.size()) {
        error = "Cannot read " + path + ".";
        return false;
    }
    return true;
}

// The model is cleared here only when the file cannot be read; otherwise readCascadeText clears it
// itself.
bool readCascade(const std::string& path, CascadeModel& model, std::string& error)
{
    std::string text;
    if (!readCascadeFileText(path, text, error)) {
        model = CascadeModel{};
        return false;
    }
    return readCascadeText(text, model, error);
}

} // namespace detection
