/*
 * Tests the two steps that read a tool's output: OutputLineSplitter turns bytes arriving in
 * arbitrary chunks into decoded lines, and ToolOutputProtocol sorts each line into an action. The
 * splitter holds partial lines and partial UTF-8 sequences between feeds and treats LF, CR and
 * CRLF as line ends. finish flushes a pending line and dropRest discards it. Most splitter tests
 * re-split the same bytes at every cut and expect the same lines.
 */
#include "trainer/core/ToolOutputReader.h"

#include <gtest/gtest.h>
#include <random>

using trainer::OutputLineSplitter;
using trainer::ToolOutputAction;

namespace {

// Cuts are ascending offsets; the tail after the last cut is fed, and then finish flushes whatever
// is pending.
QStringList splitInPieces(const QByteArray& output, const std::vector<qsizetype>& cuts)
{
    OutputLineSplitter splitter;
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        lines += splitter.feed(output.mid(from, cut - from));
        from = cut;
    }
    lines += splitter.feed(output.mid(from));
    lines += splitter.finish();
    return lines;
}

} // namespace

TEST(OutputLineSplitter, SameLinesWhateverTheChunks)
{
    // The zero byte between fi and ve is dropped, a CRLF counts as one end, and the final lone CR
    // still ends last.
    const QByteArray output = QByteArray("one\r\ntwo\nthree\rfour caf\xc3\xa9\r\n\r\nfi") + '\0' +
                              QByteArray("ve\r\n\nbad \xff byte\r\nlast\r");
    const QStringList expected{"one",  "two", "three", QString::fromUtf8("four café"), "", "five", "",
                               QStringLiteral("bad ") + QChar(0xFFFD) + " byte", "last"};
    EXPECT_EQ(splitInPieces(output, {}), expected);

    std::vector<qsizetype> everyByte;
    for (qsizetype i = 1; i < output.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(splitInPieces(output, everyByte), expected);

    // Cuts fall inside the CRLF pairs and inside é, so a CR or a lead byte at the end of a chunk
    // must wait for the next chunk.
    for (qsizetype cut = 1; cut < output.size(); ++cut)
        EXPECT_EQ(splitInPieces(output, {cut}), expected) << "cut at " << cut;
}

TEST(OutputLineSplitter, InvalidUtf8IsSplitInvariant)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        QByteArray output;
        for (int i = 0; i < 40; ++i) {
            // Values of 60 and up map to 0x80 to 0xF7, the range of UTF-8 continuation and lead
            // bytes.
            const int b = byte(random);
            // Mostly multi-byte leads and continuations, with some line ends.
            output += static_cast<char>(b < 20 ? '\n' : b < 40 ? '\r' : b < 60 ? 'a' : 0x80 + b % 0x78);
        }
        const QStringList whole = splitInPieces(output, {});
        for (qsizetype cut = 1; cut < output.size(); ++cut)
            ASSERT_EQ(splitInPieces(output, {cut}), whole) << "round " << round << " cut " << cut;
    }
}

TEST(OutputLineSplitter, EndOfOutput)
{
    OutputLineSplitter splitter;
    EXPECT_TRUE(splitter.feed("no end yet").isEmpty());
    EXPECT_EQ(splitter.finish(), QStringList({"no end yet"}));
    EXPECT_TRUE(splitter.finish().isEmpty()); // nothing pending: no empty last line

    EXPECT_TRUE(splitter.feed("cut \xe2\x82").isEmpty());
    // An unfinished three-byte sequence at the end of the output becomes one replacement
    // character.
    EXPECT_EQ(splitter.finish(), QStringList({QStringLiteral("cut ") + QChar(0xFFFD)}));

    EXPECT_EQ(splitter.feed("a\n").size(), 1);
    EXPECT_TRUE(splitter.finish().isEmpty());
}

TEST(OutputLineSplitter, LongLineWithoutEnd)
{
    OutputLineSplitter splitter;
    const QByteArray chunk(1023, 'x');
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(splitter.feed(chunk).isEmpty());
    const QStringList lines = splitter.feed("\ny\n");
    ASSERT_EQ(lines.size(), 2);
    // 2000 chunks of 1023 bytes make one line of 2,046,000 characters, so no length limit splits
    // it.
    EXPECT_EQ(lines[0].size(), 2000 * 1023);
    EXPECT_EQ(lines[1], "y");
}

TEST(OutputLineSplitter, DropRestDiscardsWhatIsPending)
{
    OutputLineSplitter splitter;
    // "<ERROR>" arrives with more text in the same read: the caller drops the rest.
    const QStringList lines = splitter.feed("<ERROR>\r\nhidden one\r\nhidden part\xc3");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "<ERROR>");
    splitter.dropRest();
    // The half character was dropped too: the next read starts clean.
    EXPECT_EQ(splitter.feed("\xa9next\r"), QStringList());
    EXPECT_EQ(splitter.feed("\n"), QStringList({QChar(0xFFFD) + QStringLiteral("next")}));

    OutputLineSplitter crPending;
    EXPECT_TRUE(crPending.feed("x\r").isEmpty());
    // dropRest also forgets the held CR along with the text x.
    crPending.dropRest();
    EXPECT_EQ(crPending.feed("\ny\n"), QStringList({"", "y"})); // the LF no longer pairs with a CR
}

TEST(ToolOutputProtocol, EveryTagAndNearMisses)
{
    const struct {
        const char* line;
        ToolOutputAction::Kind kind;
        const char* text;
        const char* logText;
    } cases[] = {
        {"<BEGIN>", ToolOutputAction::StageBegin, "", ""},
        {"<END>", ToolOutputAction::StageEnd, "", ""},
        {"<ERROR>", ToolOutputAction::DropRest, "", ""},
        {"<STAGE>3", ToolOutputAction::StageText, "  3  ", ""},
        {"<STAGE>", ToolOutputAction::StageText, "    ", ""},
        {"<ACCEPTANCERATIO>0.0003", ToolOutputAction::ChartValue, "", ""},
        {"<BEGIN> x", ToolOutputAction::ListAndLog, "<BEGIN> x", "<BEGIN> x"},
        {" <END>", ToolOutputAction::ListAndLog, " <END>", " <END>"},
        {"<error>", ToolOutputAction::ListAndLog, "<error>", "<error>"},
        {"<ERROR> ", ToolOutputAction::ListAndLog, "<ERROR> ", "<ERROR> "},
        {"PRECALCULATION time: 0.1", ToolOutputAction::ListAndLog, "PRECALCULATION time: 0.1",
         "PRECALCULATION time: 0.1"},
        {"Hit Rate   FA  stuff", ToolOutputAction::ListAndLog, "Hit Rate   FA  stuff",
         "Hit Rate       False Alarm        Positive True             Negative           Num False         Threshold"},
        {"", ToolOutputAction::ListAndLog, "", ""},
    };
    // Only exact tags act: a space, lower case or extra text makes an ordinary line. <STAGE> text
    // is framed by two spaces on each side, and a line starting with Hit Rate is logged as the
    // fixed column header.
    for (const auto& c : cases) {
        const auto action = trainer::ToolOutputProtocol(QString::fromUtf8(c.line));
        EXPECT_EQ(action.kind, c.kind) << c.line;
        EXPECT_EQ(action.text, QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(action.logText, QString::fromUtf8(c.logText)) << c.line;
    }
}

TEST(ToolOutputProtocol, AcceptanceRatiosOnTheChart)
{
    const struct {
        const char* rest;
        double value;
        float y;
    } cases[] = {
        {"0.0003", 0.0003, 20.7608f}, {"abc", 0.0, 16.0f},      {"1", 1.0, 95.3462f},
        {"-1", -1.0, 15.3462f},       {"+5e-4", 5e-4, 23.9346f}, {"  2e-3x", 2e-3, 47.7385f},
    };
    // The value comes from a leading number with optional spaces, sign and exponent, and whatever
    // follows is ignored; text with no number gives 0, which sits at chart height 16.
    for (const auto& c : cases) {
        const auto action = trainer::ToolOutputProtocol(QStringLiteral("<ACCEPTANCERATIO>") + c.rest);
        ASSERT_EQ(action.kind, ToolOutputAction::ChartValue) << c.rest;
        EXPECT_DOUBLE_EQ(action.value, c.value) << c.rest;
        EXPECT_NEAR(trainer::acceptanceRatioChartY(action.value), c.y, 1e-3) << c.rest;
    }
}

TEST(OutputLineSplitter, DecodesUtf8WithOneReplacementPerBrokenPart)
{
    const QString r(QChar(0xFFFD));
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\xe6\x97\xa5\xe6\x9c\xac", QString::fromUtf8("日本")},
        {"\xf0\x9f\x98\x80!", QString::fromUtf8("\U0001F600!")},
        {"\xc0\x80", r + r},                 // overlong
        {"\xed\xa0\x80", r + r + r},         // a surrogate
        {"\xe2\x82" "a", r + "a"},           // cut short
        {"\xf4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"\x80\xbf", r + r},                 // lone continuations
    };
    // E2 82 is a valid start cut short, so it costs one replacement; when the second byte cannot
    // follow the lead, as after C0, ED or F4, each byte costs one.
    for (const auto& c : cases) {
        OutputLineSplitter splitter;
        EXPECT_EQ(splitter.feed(c.bytes + "\n"), QStringList({c.text})) << c.bytes.toHex().toStdString();
    }
}
