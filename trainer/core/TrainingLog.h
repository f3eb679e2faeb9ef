#pragma once
// The fixed texts of a training log and its header.
#include "tools/common/ToolProtocol.h"
#include "trainer/core/JobRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace trainer {

// The first line of the log and of the run's list: it names the trainer.
inline const QString kTrainerBanner = QStringLiteral("Brix Trainer");
inline const QString kVestrelStarting = QStringLiteral("Brix Vestrel, Starting");
inline const QString kQuellarBeginTraining = QStringLiteral("Brix Quellar Begin Training");
// Written with a single LF after it (the doubled word is the line as tools and people know it).
inline const QString kTrainingComplete = QStringLiteral("Training Is Complete Complete, Exiting");
// What a "Hit Rate ..." line of Quellar's output is logged as.
inline const QString kHitRateHeader = QString::fromLatin1(toolcommon::protocol::kStageTableHeader);

// The header lines of the log, in order, without line ends (each is written with CR LF):
// banner, "Brix Vestrel, Starting", the project's four texts, the settings as stored, then
// the mode, feature and boost words (an empty line where a word is empty).
QStringList trainingLogHeader(const JobRecord& job);

// "<name> YYYY-MM-DD HH-MM-SS.txt": the log's file name for a run started at `when`.
QString trainingLogFileName(const QString& projectName, const QDateTime& when);

} // namespace trainer
