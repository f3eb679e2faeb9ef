/*
 * Tests how a job record becomes the Vestrel and Quellar command lines and the training log's
 * header. Stored choice fields are single digits that map to tool words and to combo indexes. The
 * vec name comes from the positive list's file name, Quellar's positive count is nine tenths of
 * the samples, and negative lists are counted by lines. Option names and words are matched against
 * the shared tool protocol lists, so the trainer passes only what the tools read, in their order.
 */
#include "tools/common/ToolProtocol.h"
#include "trainer/core/ToolCommands.h"
#include "trainer/core/TrainingLog.h"
#include "trainer/core/WordMaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using trainer::Choice;
using trainer::JobField;
using trainer::JobRecord;

namespace {

// Windows paths with spaces test slash conversion and quoting, and FeatureType 1 with BoostType 3
// picks LBP and LB.
JobRecord exampleJob()
{
    JobRecord job = trainer::GetDefaultSettings();
    job[JobField::ProjectName] = QStringLiteral("proj");
    job[JobField::PositiveList] = QStringLiteral("C:\\data\\pos list.txt");
    job[JobField::NegativeList] = QStringLiteral("C:\\data\\neg.txt");
    job[JobField::OutputDirectory] = QStringLiteral("C:\\out dir");
    job[JobField::SampleWidth] = QStringLiteral("24");
    job[JobField::SampleHeight] = QStringLiteral("32");
    job[JobField::FeatureType] = QStringLiteral("1");
    job[JobField::BoostType] = QStringLiteral("3");
    return job;
}

} // namespace

TEST(WordMaps, StoredFieldsGiveWordsOnlyAsSingleDigits)
{
    const struct {
        Choice choice;
        const char* stored;
        const char* word;
        int comboIndex;
    } cases[] = {
        {Choice::Mode, "0", "ALL", 0},         {Choice::Mode, "1", "CORE", 1},
        {Choice::Mode, "2", "BASIC", 2},       {Choice::Mode, "3", "", -1},
        {Choice::Mode, "02", "", 2},           {Choice::Mode, "", "", 0},
        {Choice::Mode, "-1", "", -1},          {Choice::Mode, "7", "", -1},
        {Choice::Mode, "x", "", 0},            {Choice::Mode, " 1", "", 1},
        {Choice::FeatureType, "0", "HAAR", 0}, {Choice::FeatureType, "1", "LBP", 1},
        {Choice::FeatureType, "2", "", -1},    {Choice::BoostType, "0", "GAB", 0},
        {Choice::BoostType, "1", "DAB", 1},    {Choice::BoostType, "2", "RAB", 2},
        {Choice::BoostType, "3", "LB", 3},     {Choice::BoostType, "4", "", -1},
        {Choice::BoostType, "٣", "", 0}, // an Arabic-Indic digit is no digit here
    };
    // choiceWord needs a single ASCII digit in range, so 02 and a leading space give no word,
    // while comboIndexOf reads them as 2 and 1; empty or non-numeric text selects index 0, and
    // numbers out of range give -1.
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(trainer::choiceWord(c.choice, stored), QString::fromUtf8(c.word)) << c.stored;
        EXPECT_EQ(trainer::comboIndexOf(c.choice, stored), c.comboIndex) << c.stored;
    }
    EXPECT_EQ(trainer::comboEntries(Choice::Mode), QStringList({"ALL", "CORE", "BASIC"}));
    EXPECT_EQ(trainer::comboEntries(Choice::FeatureType), QStringList({"HAAR", "LPB"}));
    EXPECT_EQ(trainer::comboEntries(Choice::BoostType), QStringList({"GAB", "DAB", "RAB", "LB"}));
    // storedChoice writes the index back as decimal text, -1 included.
    EXPECT_EQ(trainer::storedChoice(-1), "-1");
    EXPECT_EQ(trainer::storedChoice(2), "2");
}

TEST(ToolCommands, VecName)
{
    const struct {
        const char* list;
        const char* vec;
    } cases[] = {
        {"C:\\data\\pos list.txt", "pos list.vec"},
        {"/data/pos.list.txt", "pos.list.vec"},
        {"pos.txt", "pos.vec"},
        {"/data.d/positives", ".vec"},
        {"positives", ".vec"},
        {"C:\\a.b\\c", ".vec"},
        {"", ".vec"},
    };
    // The name is the list's file name after the last slash or backslash, cut at its last dot,
    // plus .vec: pos.list.txt gives pos.list.vec, and a name with no dot gives just .vec even when
    // a folder above it has one.
    for (const auto& c : cases)
        EXPECT_EQ(trainer::VecName(QString::fromUtf8(c.list)), QString::fromUtf8(c.vec)) << c.list;
}

TEST(ToolCommands, VestrelArgumentsAndText)
{
    const JobRecord job = exampleJob();
    const auto vec = trainer::VecName(job[JobField::PositiveList]);
    const auto command = trainer::VestrelCommandLine(job, 15, vec);
    EXPECT_EQ(command.program, "Brix Vestrel");
    // Backslashes become forward slashes, and the sample count 15 goes to -num.
    EXPECT_EQ(command.arguments,
              QStringList({"-safe", "1", "-num", "15", "-info", "C:/data/pos list.txt", "-vec", "pos list.vec", "-bg",
                           "C:/data/neg.txt", "-w", "24", "-h", "32"}));
    // text() quotes the list paths whether or not they hold spaces, and leaves the vec name bare.
    EXPECT_EQ(command.text(), "Brix Vestrel -safe 1 -num 15 -info \"C:/data/pos list.txt\" -vec pos list.vec "
                              "-bg \"C:/data/neg.txt\" -w 24 -h 32");
}

TEST(ToolCommands, QuellarArgumentsAndText)
{
    JobRecord job = exampleJob();
    job[JobField::Mode] = QStringLiteral("02"); // selects BASIC in the page, but has no word
    // 15 samples give -numPos 13, nine tenths truncated, and the 3 negatives pass through as
    // -numNeg.
    const auto command = trainer::QuellarCommandLine(job, 15, 3, trainer::VecName(job[JobField::PositiveList]));
    EXPECT_EQ(command.program, "Brix Quellar");
    EXPECT_EQ(command.arguments,
              QStringList({"-safe", "1", "-acceptanceRatioBreakValue", "4.12e-5", "-maxWeakCount", "100",
                           "-weightTrimRate", ".95", "-maxDepth", "1", "-bt", "LB", "-featureType", "LBP", "-data",
                           "C:/out dir", "-vec", "pos list.vec", "-bg", "C:/data/neg.txt", "-minHitRate", ".999",
                           "-numPos", "13", "-numNeg", "3", "-maxFalseAlarmRate", ".3", "-w", "24", "-h", "32",
                           "-mode", "", "-precalcValBufSize", "1024", "-precalcIdxBufSize", "1024"}));
    // The empty -mode value leaves two spaces in the text.
    EXPECT_EQ(command.text(),
              "Brix Quellar -safe 1 -acceptanceRatioBreakValue 4.12e-5 -maxWeakCount 100 -weightTrimRate .95 "
              "-maxDepth 1 -bt LB -featureType LBP -data \"C:/out dir\" -vec pos list.vec -bg \"C:/data/neg.txt\" "
              "-minHitRate .999 -numPos 13 -numNeg 3 -maxFalseAlarmRate .3 -w 24 -h 32 -mode  "
              "-precalcValBufSize 1024 -precalcIdxBufSize 1024");
}

// The tools read their options from the shared protocol: the trainer passes exactly those, in
// that order, and every word it can pass is one of the tools' words.
TEST(ToolCommands, OptionsAndWordsAreTheToolsOwn)
{
    namespace protocol = toolcommon::protocol;
    // Arguments come as name and value pairs, so the even indexes hold the option names.
    const auto optionsOf = [](const trainer::ToolCommand& command) {
        QStringList names;
        for (qsizetype i = 0; i < command.arguments.size(); i += 2)
            names << command.arguments[i];
        return names;
    };
    const auto listOf = [](const auto& texts, const char* lead = "") {
        QStringList out;
        for (const char* text : texts)
            out << QLatin1String(lead) + QLatin1String(text);
        return out;
    };
    const JobRecord job = exampleJob();
    EXPECT_EQ(optionsOf(trainer::VestrelCommandLine(job, 1, "v.vec")), listOf(protocol::kVestrelOptions, "-"));
    EXPECT_EQ(optionsOf(trainer::QuellarCommandLine(job, 1, 1, "v.vec")), listOf(protocol::kQuellarOptions, "-"));
    EXPECT_EQ(trainer::kVestrelProgram, protocol::kVestrelProgram);
    EXPECT_EQ(trainer::kQuellarProgram, protocol::kQuellarProgram);

    const struct {
        Choice choice;
        QStringList words;
    } choices[] = {
        {Choice::Mode, listOf(protocol::kModeWords)},
        {Choice::FeatureType, listOf(protocol::kFeatureTypeWords)},
        {Choice::BoostType, listOf(protocol::kBoostTypeWords)},
    };
    for (const auto& c : choices) {
        // Every digit past the protocol's word list, up to 9, must give an empty word.
        for (int index = 0; index < 10; ++index) {
            const QString word = trainer::choiceWord(c.choice, QString::number(index));
            if (index < c.words.size())
                EXPECT_EQ(word, c.words[index]) << index;
            else
                EXPECT_TRUE(word.isEmpty()) << index;
        }
    }
}

TEST(ToolCommands, EmptyValuesStayEmptyArgumentsAndLengthIsNotLimited)
{
    JobRecord job; // as a run before any defaults: every setting empty
    job[JobField::PositiveList] = QString(3000, QLatin1Char('p'));
    const auto command = trainer::QuellarCommandLine(job, 0, 0, QStringLiteral(".vec"));
    // Even with empty settings, all 19 name and value pairs are present, 38 arguments in all, and
    // each empty value is kept.
    ASSERT_EQ(command.arguments.size(), 38);
    EXPECT_EQ(command.arguments[4], "-maxWeakCount");
    EXPECT_EQ(command.arguments[5], "");
    // Empty plain values leave two spaces, and the empty -data path still shows as a pair of
    // quotes.
    EXPECT_TRUE(command.text().contains("-maxWeakCount  -weightTrimRate  -maxDepth  -bt  -featureType  -data \"\" "));
    const auto vestrel = trainer::VestrelCommandLine(job, 0, QStringLiteral(".vec"));
    // Index 5 is the -info value, and all 3000 characters of it are kept.
    EXPECT_EQ(vestrel.arguments[5].size(), 3000);
}

TEST(ToolCommands, NumPosIsNineTenthsTruncated)
{
    const struct {
        long long count, numPos;
    } cases[] = {{15, 13}, {1, 0}, {0, 0}, {10, 9}, {19, 17}, {1000000000000LL, 900000000000LL}};
    for (const auto& c : cases)
        EXPECT_EQ(trainer::quellarPositiveCount(c.count), c.numPos) << c.count;
}

TEST(ToolCommands, NegativeLineCount)
{
    // A last line without a newline counts, an empty file has no lines, blank lines count, and
    // CRLF is one line end.
    QTemporaryDir dir;
    const struct {
        QByteArray content;
        long long lines;
    } cases[] = {
        {"", 0},
        {"a\nb\nc", 3},
        {"a\nb\nc\n", 3},
        {"\n\n", 2},
        {"a\r\nb\r\n", 2},
        {QByteArray(5000, 'x') + "\nshort\n" + QByteArray(200000, 'y'), 3}, // long lines count whole
        {"only", 1},
    };
    int k = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(k++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(trainer::countNegativeLines(path), std::optional<long long>(c.lines)) << k;
    }
    EXPECT_FALSE(trainer::countNegativeLines(dir.filePath("missing")).has_value());
    EXPECT_FALSE(trainer::countNegativeLines(dir.path()).has_value()); // a folder
    // A named pipe with no writer and a device are refused at once, never waited on.
    const QString pipe = dir.filePath("pipe");
    // A FIFO with no writer would block an ordinary open for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(trainer::countNegativeLines(pipe).has_value());
    EXPECT_FALSE(trainer::countNegativeLines("/dev/zero").has_value());
}

TEST(TrainingLog, HeaderLinesInOrder)
{
    JobRecord job = exampleJob();
    // Mode is x, a value with no word, and the expected header has an empty line between the weak
    // count and the feature type.
    job[JobField::Mode] = QStringLiteral("x");
    const QStringList expected{
        "Brix Trainer",
        "Brix Vestrel, Starting",
        "Project proj",
        "Positive Image List C:\\data\\pos list.txt",
        "Negative Image List C:\\data\\neg.txt",
        "Output Directory C:\\out dir",
        "Minimum Hit Rate .999",
        "Maximum False Alarm .3",
        "Pre-Calc Val Buffer Size 1024",
        "Pre-Calc Idx Buffer Size 1024",
        "Weight Trim Rate .95",
        "Blur Threshold 55",
        "Maximum Depth 1",
        "Maximum Weak Count 100",
        "",
        "Feature Type LBP",
        "Boost LB",
    };
    EXPECT_EQ(trainer::trainingLogHeader(job), expected);
    EXPECT_EQ(trainer::kHitRateHeader, QStringLiteral("Hit Rate") + QString(7, ' ') + "False Alarm" + QString(8, ' ') +
                                           "Positive True" + QString(13, ' ') + "Negative" + QString(11, ' ') +
                                           "Num False" + QString(9, ' ') + "Threshold");
    // 8+7+11+8+13+13+8+11+9+9+9 characters make 106.
    EXPECT_EQ(trainer::kHitRateHeader.size(), 106);
    // The name is the project, then the date and the time with hyphens between their two-digit
    // parts, then .txt.
    EXPECT_EQ(trainer::trainingLogFileName("proj", QDateTime(QDate(2022, 5, 1), QTime(13, 4, 5))),
              "proj 2022-05-01 13-04-05.txt");
}
