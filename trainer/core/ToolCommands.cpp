#include "trainer/core/ToolCommands.h"

#include "trainer/core/WordMaps.h"

#include <QFile>

#include <algorithm>

namespace trainer {
namespace {

QString toolValue(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

struct ArgumentBuilder {
    QStringList arguments;
    void add(const char* option, const QString& value)
    {
        arguments << QString::fromLatin1(option) << toolValue(value);
    }
};

bool isQuotedOption(const QString& option)
{
    return option == QLatin1String("-info") || option == QLatin1String("-bg") || option == QLatin1String("-data");
}

} // namespace

QString VecName(const QString& positiveListPath)
{
    const qsizetype slash = std::max(positiveListPath.lastIndexOf(QLatin1Char('/')),
                                     positiveListPath.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = positiveListPath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? QString() : fileName.left(dot)) + QLatin1String(".vec");
}

QString ToolCommand::text() const
{
    QString line = program;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        line += QLatin1Char(' ');
        if (i > 0 && isQuotedOption(arguments[i - 1]) && i % 2 == 1)
            line += QLatin1Char('"') + arguments[i] + QLatin1Char('"');
        else
            line += arguments[i];
    }
    return line;
}

long long quellarPositiveCount(long long positiveCount) { return positiveCount * 9 / 10; }

ToolCommand VestrelCommandLine(const JobRecord& job, long long positiveCount, const QString& vecName)
{
    ArgumentBuilder b;
    b.add("-safe", QStringLiteral("1"));
    b.add("-num", QString::number(positiveCount));
    b.add("-info", job[JobField::PositiveList]);
    b.add("-vec", vecName);
    b.add("-bg", job[JobField::NegativeList]);
    b.add("-w", job[JobField::SampleWidth]);
    b.add("-h", job[JobField::SampleHeight]);
    return {kVestrelProgram, b.arguments};
}

ToolCommand QuellarCommandLine(const JobRecord& job, long long positiveCount, long long negativeCount,
                               const QString& vecName)
{
    ArgumentBuilder b;
    b.add("-safe", QStringLiteral("1"));
    b.add("-acceptanceRatioBreakValue", QStringLiteral("4.12e-5"));
    b.add("-maxWeakCount", job[JobField::MaxWeakCount]);
    b.add("-weightTrimRate", job[JobField::WeightTrimRate]);
    b.add("-maxDepth", job[JobField::MaxDepth]);
    b.add("-bt", choiceWord(Choice::BoostType, job[JobField::BoostType]));
    b.add("-featureType", choiceWord(Choice::FeatureType, job[JobField::FeatureType]));
    b.add("-data", job[JobField::OutputDirectory]);
    b.add("-vec", vecName);
    b.add("-bg", job[JobField::NegativeList]);
    b.add("-minHitRate", job[JobField::MinHitRate]);
    b.add("-numPos", QString::number(quellarPositiveCount(positiveCount)));
    b.add("-numNeg", QString::number(negativeCount));
    b.add("-maxFalseAlarmRate", job[JobField::MaxFalseAlarmRate]);
    b.add("-w", job[JobField::SampleWidth]);
    b.add("-h", job[JobField::SampleHeight]);
    b.add("-mode", choiceWord(Choice::Mode, job[JobField::Mode]));
    b.add("-precalcValBufSize", job[JobField::PrecalcValBufSize]);
    b.add("-precalcIdxBufSize", job[JobField::PrecalcIdxBufSize]);
    return {kQuellarProgram, b.arguments};
}

std::optional<long long> countNegativeLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    long long lines = 0;
    char last = '\n';
    QByteArray chunk;
    for (;;) {
        chunk = file.read(1 << 16);
        if (chunk.isEmpty())
            break;
        lines += chunk.count('\n');
        last = chunk.back();
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // A last line without its LF still counts.
    return last == '\n' ? lines : lines + 1;
}

} // namespace trainer
