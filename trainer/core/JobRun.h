#pragma once
// One training job run, from a snapshot taken when Train was pressed: refusals, the training
// log, the positive-image check, the negative count, Brix Vestrel, then Brix Quellar. It
// touches no window: everything it shows goes through a RunSink, in order.
#include "trainer/core/JobRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace trainer {

struct RunSnapshot {
    JobRecord job;           // the pages' fields as entered, width and height "24" when empty
    QString dataFolder;      // where the training log goes
    QStringList toolFolders; // where Brix Vestrel and Brix Quellar are looked for
    QString currentFolder;   // relative paths are taken against it
    QDateTime started;       // names the log
};

// What a run shows. Called on the run's thread; the implementation passes it on.
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void addLines(const QStringList& lines) = 0;
    virtual void activityBar(bool on) = 0;
    virtual void stageText(const QString& text) = 0;
    virtual void chartValue(double ratio) = 0;
    virtual void stageBegin(qint64 msecsSinceEpoch) = 0;
    virtual void stageEnd() = 0;
    virtual void stopRunTimer() = 0;
};

enum class RunOutcome {
    Refused,   // a field was missing or wrong: nothing was started, no log
    Failed,    // a file or a tool failed, or the run was stopped
    Completed, // Brix Quellar ran cleanly to its end
};

// The trainer's side of training: checks the job, writes its log, runs Brix Vestrel and Brix
// Quellar and shows their output. `stop` ends it early (the running tool is stopped).
RunOutcome runJob(const RunSnapshot& snapshot, RunSink& sink, std::stop_token stop);

// The stops' texts.
inline const QString kNeedsProjectName = QStringLiteral("No can do! Needs a project name.");
inline const QString kNeedsPositiveFile = QStringLiteral("No can do! Needs a positive image file.");
inline const QString kNeedsNegativeFile = QStringLiteral("No can do! Needs a negative image file.");
inline const QString kNeedsCascadeFolder = QStringLiteral("No can do! Needs a directory for the cascade.");

} // namespace trainer
