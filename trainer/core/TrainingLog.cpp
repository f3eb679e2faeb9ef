/*
 * Builds the training log's header lines from a job record, and the log's file name from a project
 * name and a start time.
 */
#include "trainer/core/TrainingLog.h"

#include "trainer/core/WordMaps.h"

namespace trainer {

QStringList trainingLogHeader(const JobRecord& job)
{
    // Looks up the word for a stored choice; an empty word yields an empty line, not the label on
    // its own.
    const auto word = [&](const char* label, Choice choice, JobField field) {
        const QString w = choiceWord(choice, job[field]);
        return w.isEmpty() ? QString() : QString::fromLatin1(label) + w;
    };
    // The settings are written as stored, without checks, in the order listed here.
    return {
        kTrainerBanner,
        kVestrelStarting,
        QStringLiteral("Project ") + job[JobField::ProjectName],
        QStringLiteral("Positive Image List ") + job[JobField::PositiveList],
        QStringLiteral("Negative Image List ") + job[JobField::NegativeList],
        QStringLiteral("Output Directory ") + job[JobField::OutputDirectory],
        QStringLiteral("Minimum Hit Rate ") + job[JobField::MinHitRate],
        QStringLiteral("Maximum False Alarm ") + job[JobField::MaxFalseAlarmRate],
        QStringLiteral("Pre-Calc Val Buffer Size ") + job[JobField::PrecalcValBufSize],
        QStringLiteral("Pre-Calc Idx Buffer Size ") + job[JobField::PrecalcIdxBufSize],
        QStringLiteral("Weight Trim Rate ") + job[JobField::WeightTrimRate],
        QStringLiteral("Blur Threshold ") + job[JobField::BlurThreshold],
        QStringLiteral("Maximum Depth ") + job[JobField::MaxDepth],
        QStringLiteral("Maximum Weak Count ") + job[JobField::MaxWeakCount],
        word("Mode ", Choice::Mode, JobField::Mode),
        word("Feature Type ", Choice::FeatureType, JobField::FeatureType),
        word("Boost ", Choice::BoostType, JobField::BoostType),
    };
}

QString trainingLogFileName(const QString& projectName, const QDateTime& when)
{
    // The format begins with a blank, so one space separates the name from the time; the hours are
    // 24-hour, and dashes stand in for colons.
    return projectName + when.toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".txt");
}

} // namespace trainer
