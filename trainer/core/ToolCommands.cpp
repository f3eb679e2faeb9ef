/*
 * Builds the command lines of Brix Vestrel and Brix Quellar from the job and the sample counts.
 * Each option becomes a "-name" argument followed by its value, in a fixed order per tool.
 * ToolCommand::text renders a command for display, quoting the paths of three options.
 * countNegativeLines gives the negative count that Brix Quellar's command needs.
 */
#include "trainer/core/ToolCommands.h"

#include "platform/FileDescriptor.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "trainer/core/WordMaps.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace trainer {
namespace {

namespace protocol = toolcommon::protocol;
namespace option = toolcommon::protocol::option;

QString dashed(const char* optionName) { return QLatin1Char('-') + QLatin1String(optionName); }

// Every value has its backslashes turned into slashes, paths and numbers alike.
QString toolValue(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

struct ArgumentBuilder {
    QStringList arguments;
    void add(const char* optionName, const QString& value) { arguments << dashed(optionName) << toolValue(value); }
};

// Only the info, bg and data values are quoted in the displayed text.
bool isQuotedOption(const QString& argument)
{
    return argument == dashed(option::kInfo) || argument == dashed(option::kBg) || argument == dashed(option::kData);
}

} // namespace

// The extension of the list's file name is swapped for ".vec": "pos.txt" gives "pos.vec",
// "a.b.txt" gives "a.b.vec", and a name without a dot gives ".vec".
QString VecName(const QString& positiveListPath)
{
    const QString fileName = platform::fileNameOf(positiveListPath);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? QString() : fileName.left(dot)) + QLatin1String(".vec");
}

QString ToolCommand::text() const
{
    QString line = program;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        line += QLatin1Char(' ');
        // Arguments come in option-value pairs, so odd indexes are values; a value is quoted when
        // its option is one of the three. Only the text changes, never the arguments passed.
        if (i > 0 && isQuotedOption(arguments[i - 1]) && i % 2 == 1)
            line += QLatin1Char('"') + arguments[i] + QLatin1Char('"');
        else
            line += arguments[i];
    }
    return line;
}

// Ninety percent, rounded down by integer division: 25 positives give 225 / 10 = 22.
long long quellarPositiveCount(long long positiveCount) { return positiveCount * 9 / 10; }

ToolCommand VestrelCommandLine(const JobRecord& job, long long positiveCount, const QString& vecName)
{
    ArgumentBuilder b;
    b.add(option::kSafe, QString::fromLatin1(protocol::kSafeValue));
    b.add(option::kNum, QString::number(positiveCount));
    b.add(option::kInfo, job[JobField::PositiveList]);
    b.add(option::kVec, vecName);
    b.add(option::kBg, job[JobField::NegativeList]);
    b.add(option::kWidth, job[JobField::SampleWidth]);
    b.add(option::kHeight, job[JobField::SampleHeight]);
    return {kVestrelProgram, b.arguments};
}

ToolCommand QuellarCommandLine(const JobRecord& job, long long positiveCount, long long negativeCount,
                               const QString& vecName)
{
    ArgumentBuilder b;
    b.add(option::kSafe, QString::fromLatin1(protocol::kSafeValue));
    b.add(option::kAcceptanceRatioBreakValue, QString::fromLatin1(protocol::kTrainerBreakValue));
    b.add(option::kMaxWeakCount, job[JobField::MaxWeakCount]);
    b.add(option::kWeightTrimRate, job[JobField::WeightTrimRate]);
    b.add(option::kMaxDepth, job[JobField::MaxDepth]);
    // The stored choice is mapped to the word the tool expects.
    b.add(option::kBoostType, choiceWord(Choice::BoostType, job[JobField::BoostType]));
    b.add(option::kFeatureType, choiceWord(Choice::FeatureType, job[JobField::FeatureType]));
    b.add(option::kData, job[JobField::OutputDirectory]);
    b.add(option::kVec, vecName);
    b.add(option::kBg, job[JobField::NegativeList]);
    b.add(option::kMinHitRate, job[JobField::MinHitRate]);
    // -numpos gets the reduced count, while Brix Vestrel's -num got every positive.
    b.add(option::kNumPos, QString::number(quellarPositiveCount(positiveCount)));
    b.add(option::kNumNeg, QString::number(negativeCount));
    b.add(option::kMaxFalseAlarmRate, job[JobField::MaxFalseAlarmRate]);
    b.add(option::kWidth, job[JobField::SampleWidth]);
    b.add(option::kHeight, job[JobField::SampleHeight]);
    b.add(option::kMode, choiceWord(Choice::Mode, job[JobField::Mode]));
    b.add(option::kPrecalcValBufSize, job[JobField::PrecalcValBufSize]);
    b.add(option::kPrecalcIdxBufSize, job[JobField::PrecalcIdxBufSize]);
    return {kQuellarProgram, b.arguments};
}

std::optional<long long> countNegativeLines(const QString& path)
{
    // A named pipe would block the open until some writer came; it, a device and a folder
    // are refused at once, as an unreadable list is.
    const platform::FileDescriptor file(platform::openRegularFile(QFile::encodeName(path).toStdString()));
    if (!file.valid())
        return std::nullopt;
    // One buffer on the stack serves every read: a list of any length costs no allocation.
    std::array<char, 16 * 1024> chunk;
    long long lines = 0;
    // last starts as LF, so an empty file counts 0; "a\nb" counts one LF plus the unended last
    // line, giving 2.
    char last = '\n';
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        // A read cut short by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // Only LF is counted, so a CRLF list counts each line once.
        lines += std::count(chunk.data(), chunk.data() + got, '\n');
        last = chunk[static_cast<std::size_t>(got - 1)];
    }
    // A last line without its LF still counts.
    return last == '\n' ? lines : lines + 1;
}

} // namespace trainer
