/*
 * Turns a tool's raw output into lines, and each line into an action. OutputLineSplitter::feed
 * runs each chunk through the Decoder. The Decoder's state carries a half-read character over into
 * the next chunk. The decoded text is added to m_pending, and takeLines cuts the whole lines out
 * of it. finish flushes what remains, and dropRest throws it away. ToolOutputProtocol sorts a
 * single line by its tags, and acceptanceRatioChartY maps a ratio onto the chart's pixel scale.
 */
#include "trainer/core/ToolOutputReader.h"

#include "platform/CNumbers.h"
#include "tools/common/ToolProtocol.h"
#include "trainer/core/TrainingLog.h"

#include <algorithm>

namespace trainer {

// A streaming UTF-8 decoder: the same text whatever the chunk borders. Each maximal
// invalid part of a sequence becomes one U+FFFD, as the Unicode standard recommends.
struct OutputLineSplitter::Decoder {
    // The bits gathered so far; they form a complete code point only when needed falls to 0.
    char32_t codePoint = 0;
    int needed = 0;       // continuation bytes still to come
    unsigned char low = 0x80, high = 0xBF; // the range of the next continuation byte

    bool holdsPartialCharacter() const { return needed > 0; }
    void resetState() { needed = 0; }

    QString decode(QByteArrayView bytes)
    {
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes)
            take(static_cast<unsigned char>(c), out);
        return out;
    }

private:
    static void append(char32_t cp, QString& out)
    {
        // Code points from 0x10000 up are stored as a UTF-16 surrogate pair.
        if (cp < 0x10000) {
            out.append(QChar(static_cast<char16_t>(cp)));
        } else {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        }
    }

    void take(unsigned char b, QString& out)
    {
        if (needed > 0) {
            // Example: E2 82 AC fed as "E2" and then "82 AC". The first chunk leaves needed at 2,
            // and the second call completes U+20AC.
            if (b >= low && b <= high) {
                codePoint = (codePoint << 6) | (b & 0x3F);
                // Only the first continuation byte after a lead has a narrowed range; later ones
                // may be anything from 80 to BF.
                low = 0x80;
                high = 0xBF;
                if (--needed == 0)
                    append(codePoint, out);
                return;
            }
            // The sequence broke off: one replacement, then this byte starts afresh.
            needed = 0;
            out.append(QChar(QChar::ReplacementCharacter));
        }
        // A byte that broke off a sequence falls through to here, so E2 41 yields U+FFFD and then
        // "A".
        if (b < 0x80) {
            out.append(QChar(static_cast<char16_t>(b)));
        } else if (b >= 0xC2 && b <= 0xDF) {
            start(b & 0x1F, 1, 0x80, 0xBF);
        } else if (b >= 0xE0 && b <= 0xEF) {
            // After E0 only A0..BF may follow, which excludes overlong three-byte forms; after ED
            // only 80..9F may follow, which excludes the surrogate range.
            start(b & 0x0F, 2, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
        } else if (b >= 0xF0 && b <= 0xF4) {
            // After F0 only 90..BF may follow, which excludes overlong forms; after F4 only 80..8F
            // may follow, so nothing above U+10FFFF is built.
            start(b & 0x07, 3, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
        }
    }

    void start(char32_t bits, int continuation, unsigned char nextLow, unsigned char nextHigh)
    {
        codePoint = bits;
        needed = continuation;
        low = nextLow;
        high = nextHigh;
    }
};

OutputLineSplitter::OutputLineSplitter() : m_decoder(std::make_unique<Decoder>()) {}
OutputLineSplitter::~OutputLineSplitter() = default;

QStringList OutputLineSplitter::feed(QByteArrayView chunk)
{
    QString text = m_decoder->decode(chunk);
    // A zero byte decodes to U+0000 and is removed here, after decoding, so it cannot cut a
    // multibyte character in two.
    text.remove(QChar(0));
    m_pending += text;
    return takeLines(false);
}

QStringList OutputLineSplitter::finish()
{
    if (m_decoder->holdsPartialCharacter()) {
        // The output ended inside a character.
        m_pending += QChar(QChar::ReplacementCharacter);
        // Clearing the state lets a later feed start afresh.
        m_decoder->resetState();
    }
    // With atEnd a trailing CR ends its line. Text after the last line end becomes the final line,
    // so output that ends in LF adds no empty line.
    QStringList lines = takeLines(true);
    if (!m_pending.isEmpty())
        lines << m_pending;
    m_pending.clear();
    // Resetting the scan position lets the splitter be used again.
    m_scanned = 0;
    return lines;
}

void OutputLineSplitter::dropRest()
{
    m_pending.clear();
    m_scanned = 0;
    m_decoder->resetState();
}

// m_scanned is where the search resumes. Example: feed "a\r" returns nothing and leaves pending
// "a\r" with m_scanned 1. Feed "\nb" then returns "a" and leaves pending "b" with m_scanned 1.
QStringList OutputLineSplitter::takeLines(bool atEnd)
{
    QStringList lines;
    const qsizetype n = m_pending.size();
    qsizetype start = 0;
    qsizetype i = m_scanned;
    while (i < n) {
        const QChar c = m_pending[i];
        if (c == QLatin1Char('\n')) {
            lines << m_pending.mid(start, i - start);
            start = ++i;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < n) {
                lines << m_pending.mid(start, i - start);
                i += m_pending[i + 1] == QLatin1Char('\n') ? 2 : 1;
                start = i;
            } else if (atEnd) {
                lines << m_pending.mid(start, i - start);
                // Moving both indexes to n removes the CR together with its line.
                start = i = n;
            } else {
                break; // may be the first half of CR LF
            }
        } else {
            ++i;
        }
    }
    m_pending.remove(0, start);
    // Removing the returned text shifts every index by start. After a break at a trailing CR, the
    // resume point lands on that CR, so it is examined again next time.
    m_scanned = i - start;
    return lines;
}

ToolOutputAction ToolOutputProtocol(const QString& line)
{
    namespace protocol = toolcommon::protocol;
    const QLatin1String stageTag(protocol::kStageTag);
    const QLatin1String ratioTag(protocol::kAcceptanceRatioTag);
    ToolOutputAction action;
    // Whole-line tags are tested before the prefix tags, so a line equal to a tag never reaches
    // the prefix tests.
    if (line == QLatin1String(protocol::kBeginTag)) {
        action.kind = ToolOutputAction::StageBegin;
    } else if (line == QLatin1String(protocol::kEndTag)) {
        action.kind = ToolOutputAction::StageEnd;
    } else if (line == QLatin1String(protocol::kErrorTag)) {
        action.kind = ToolOutputAction::DropRest;
    } else if (line.startsWith(stageTag)) {
        action.kind = ToolOutputAction::StageText;
        // The stage text is padded with two blanks on each side.
        action.text = QStringLiteral("  ") + line.mid(stageTag.size()) + QStringLiteral("  ");
    } else if (line.startsWith(ratioTag)) {
        action.kind = ToolOutputAction::ChartValue;
        action.value = platform::toDoubleLikeC(QStringView(line).mid(ratioTag.size()));
    } else {
        action.kind = ToolOutputAction::ListAndLog;
        action.text = line;
        // A line that starts with the stage table's lead goes to the list unchanged, but to the
        // log as kHitRateHeader.
        action.logText = line.startsWith(QLatin1String(protocol::kStageTableLead)) ? kHitRateHeader : line;
    }
    return action;
}

float acceptanceRatioChartY(double ratio)
{
    // The bounds are float literals widened to double, so the clamp uses their single-precision
    // values.
    const double low = static_cast<double>(-4.12e-5f);
    const double high = static_cast<double>(0.005f);
    const double held = std::max(low, std::min(high, ratio));
    // Example: a ratio of 0.0025 gives 16 + 0.0025 × 80 / 0.0050412 ≈ 55.67; the upper bound 0.005
    // gives about 95.35.
    return static_cast<float>(16.0 + held / (0.0050412 / 80.0));
}

} // namespace trainer
