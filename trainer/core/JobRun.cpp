/*
 * Runs one training job as a fixed chain of steps on a JobRun. Each step returns nothing to let
 * the chain go on, or an outcome that ends the run at once. The steps share the working copy
 * m_job, whose paths become absolute, along with the two sample counts, the vec name and the log.
 * Each step reads what an earlier one set, so their order cannot change. Everything shown goes to
 * the RunSink, and from openLog on most of it goes to the log as well.
 */
#include "trainer/core/JobRun.h"

#include "trainer/core/PositiveCheck.h"
#include "trainer/core/ToolCommands.h"
#include "trainer/core/ToolOutputReader.h"
#include "trainer/core/ToolRunner.h"
#include "trainer/core/TrainingLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace trainer {
namespace {

// The run's log: UTF-8, flushed after every line so that it can be read while the run goes.
class RunLog {
public:
    bool open(const QString& path)
    {
        m_file.setFileName(path);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // Lines end in CRLF unless the caller passes another ending, as the completion line does.
    void line(const QString& text, const char* end = "\r\n")
    {
        // Lines written while the file is not open, before openLog or after close, are dropped
        // without marking the log as failed.
        if (!m_file.isOpen())
            return;
        const QByteArray bytes = text.toUtf8() + end;
        // A short write or a failed flush marks the log as broken for good; later lines are still
        // tried.
        if (m_file.write(bytes) != bytes.size() || !m_file.flush())
            m_failed = true;
    }
    void close() { m_file.close(); }
    // A line that did not reach the disk (a full disk, say): the log is not whole.
    bool failed() const { return m_failed; }
    QString path() const { return m_file.fileName(); }

private:
    QFile m_file;
    bool m_failed = false;
};

// Backslashes become slashes first, then a relative path is joined to the folder: "data\pos.txt"
// against "/home/u" gives "/home/u/data/pos.txt".
QString absoluteAgainst(const QString& folder, const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::isAbsolutePath(p) ? p : QDir(folder).absoluteFilePath(p);
}

// A signal is named by its number and anything else by its exit code, as in "<tool> failed (exit
// code 2).".
QString toolEndText(const QString& tool, const ToolRunResult& result)
{
    if (result.status == ToolRunResult::Signalled)
        return tool + QStringLiteral(" failed (ended by signal %1).").arg(result.signal);
    return tool + QStringLiteral(" failed (exit code %1).").arg(result.exitCode);
}

bool endedCleanly(const ToolRunResult& result)
{
    return result.status == ToolRunResult::Exited && result.exitCode == 0;
}

class JobRun {
public:
    // m_snapshot is held by reference and must outlive the run; m_job starts as a copy of the
    // entered fields.
    JobRun(const RunSnapshot& snapshot, RunSink& sink, std::stop_token stop)
        : m_snapshot(snapshot), m_job(snapshot.job), m_sink(sink), m_stop(stop)
    {
    }

    // The activity bar brackets the whole run whatever its outcome. The log is closed before its
    // failure is checked, so that message goes to the list only.
    RunOutcome go()
    {
        m_sink.activityBar(true);
        const RunOutcome outcome = steps();
        m_log.close();
        if (m_log.failed())
            m_sink.addLines({QStringLiteral("No can do! The training log %1 could not be written in full.").arg(m_log.path())});
        m_sink.activityBar(false);
        return outcome;
    }

private:
    // A step either lets the run go on (nothing) or ends it with an outcome.
    using StepEnd = std::optional<RunOutcome>;

    // The steps are tried in this order. The first one that returns an outcome ends the run;
    // otherwise Brix Quellar's outcome is the run's.
    RunOutcome steps()
    {
        for (const auto step : {&JobRun::refuseMissingFields, &JobRun::openLog, &JobRun::makeToolPaths,
                                &JobRun::checkPositives, &JobRun::countNegatives, &JobRun::runVestrel})
            if (const StepEnd end = (this->*step)())
                return *end;
        return runQuellar();
    }

    // The fields the run cannot do without; nothing is started and no log is made.
    StepEnd refuseMissingFields()
    {
        const JobRecord& entered = m_snapshot.job;
        if (entered[JobField::ProjectName].isEmpty())
            return refuse(kNeedsProjectName);
        if (!projectNameIsSafe(entered[JobField::ProjectName]))
            return refuse(kProjectNameSlashRefusal);
        if (entered[JobField::PositiveList].isEmpty())
            return refuse(kNeedsPositiveFile);
        if (entered[JobField::NegativeList].isEmpty())
            return refuse(kNeedsNegativeFile);
        if (entered[JobField::OutputDirectory].isEmpty())
            return refuse(kNeedsCascadeFolder);
        return std::nullopt;
    }

    // The training log in the data folder, its header the fields as entered.
    StepEnd openLog()
    {
        const JobRecord& entered = m_snapshot.job;
        const QString logPath = QDir(m_snapshot.dataFolder)
                                    .filePath(trainingLogFileName(entered[JobField::ProjectName], m_snapshot.started));
        // An empty data folder is refused outright; otherwise the folder is made when missing,
        // before the log is opened.
        if (m_snapshot.dataFolder.isEmpty() || !QDir().mkpath(m_snapshot.dataFolder) || !m_log.open(logPath)) {
            m_sink.addLines({QStringLiteral("No can do! Cannot create the training log %1.").arg(logPath)});
            return RunOutcome::Failed;
        }
        // The header holds the fields as entered, before any path is made absolute.
        for (const QString& line : trainingLogHeader(entered))
            m_log.line(line);
        return std::nullopt;
    }

    // Both tools work in the output folder, which is made here; the paths they get are absolute.
    StepEnd makeToolPaths()
    {
        const JobRecord& entered = m_snapshot.job;
        const QString& here = m_snapshot.currentFolder;
        // The tools run with the output folder as their working directory (see runOne), so a
        // relative path handed to them would be taken against the wrong folder. Every path is
        // therefore made absolute against the folder the trainer saw.
        const QString outputFolder = absoluteAgainst(here, entered[JobField::OutputDirectory]);
        if (!QDir().mkpath(outputFolder) || !QFileInfo(outputFolder).isDir())
            return fail(QStringLiteral("No can do! Cannot create the output directory %1.").arg(outputFolder));
        m_job[JobField::PositiveList] = absoluteAgainst(here, entered[JobField::PositiveList]);
        m_job[JobField::NegativeList] = absoluteAgainst(here, entered[JobField::NegativeList]);
        m_job[JobField::OutputDirectory] = outputFolder;
        return std::nullopt;
    }

    // Every positive image loaded and tested; their samples counted.
    StepEnd checkPositives()
    {
        const QString path = m_job[JobField::PositiveList];
        const auto cannotOpen = [&] {
            return fail(QStringLiteral("No can do! Cannot open the positive image file %1.").arg(path));
        };
        // The list must be a regular file that opens for reading before the banner is shown;
        // otherwise there is one message and no banner.
        if (!QFileInfo(path).isFile() || !QFile(path).open(QIODevice::ReadOnly))
            return cannotOpen();
        m_sink.addLines({kTrainerBanner, kVestrelStarting});
        const PositiveCheckResult check = checkPositiveImages(
            path, m_job[JobField::BlurThreshold], [this](const QString& message) { report(message); }, m_stop);
        // A list that could not be opened, or whose reading broke off, gets the same message as
        // one that is missing.
        if (!check.listOpened || check.readFailed)
            return cannotOpen();
        // A stop ends the run as Failed without a message of its own.
        if (check.stopped)
            return RunOutcome::Failed;
        m_positiveCount = check.count;
        return std::nullopt;
    }

    // The negative images are only counted.
    StepEnd countNegatives()
    {
        const QString path = m_job[JobField::NegativeList];
        const auto count = countNegativeLines(path);
        if (!count)
            return fail(QStringLiteral("No can do! Cannot open the negative image file %1.").arg(path));
        m_negativeCount = *count;
        return std::nullopt;
    }

    // Brix Vestrel packs the samples: every line of it listed and logged.
    StepEnd runVestrel()
    {
        // The vec name carries no folder: both tools get the same bare name and the same working
        // directory, the output folder.
        m_vecName = VecName(m_job[JobField::PositiveList]);
        const ToolCommand command = VestrelCommandLine(m_job, m_positiveCount, m_vecName);
        OutputLineSplitter splitter;
        const auto listAndLog = [this](const QStringList& lines) {
            if (lines.isEmpty())
                return;
            m_sink.addLines(lines);
            for (const QString& line : lines)
                m_log.line(line);
        };
        // Chunks are fed as they arrive; finish() is called once the tool has ended, for whatever
        // the splitter still holds.
        const auto result = runOne(command, [&](QByteArrayView chunk) { listAndLog(splitter.feed(chunk)); });
        if (!result)
            return RunOutcome::Failed;
        listAndLog(splitter.finish());
        if (!endedCleanly(*result))
            return fail(toolEndText(kVestrelProgram, *result));
        return std::nullopt;
    }

    // Brix Quellar trains the cascade: its lines go through the output protocol.
    RunOutcome runQuellar()
    {
        m_sink.addLines({kQuellarBeginTraining});
        const ToolCommand command = QuellarCommandLine(m_job, m_positiveCount, m_negativeCount, m_vecName);
        OutputLineSplitter splitter;
        // The splitter is passed along so that a DropRest line can discard what it still buffers.
        const auto result =
            runOne(command, [&](QByteArrayView chunk) { takeQuellarLines(splitter.feed(chunk), splitter); });
        if (!result)
            return RunOutcome::Failed;
        takeQuellarLines(splitter.finish(), splitter);

        // A bad exit wins over a reported error; only a clean exit with no "<ERROR>" line
        // completes.
        RunOutcome outcome = RunOutcome::Completed;
        if (!endedCleanly(*result)) {
            report(toolEndText(kQuellarProgram, *result));
            outcome = RunOutcome::Failed;
        } else if (m_quellarError) {
            report(kQuellarProgram + QStringLiteral(" failed (error reported)."));
            outcome = RunOutcome::Failed;
        } else {
            m_sink.addLines({kTrainingComplete});
            m_log.line(kTrainingComplete, "\n");
        }
        // The run timer is stopped only on this path; runs that end before Brix Quellar returns a
        // result never call it.
        m_sink.stopRunTimer();
        return outcome;
    }

    // The lines of one read are sorted by the output protocol. Stage and chart actions go straight
    // to the sink. Listed lines are gathered into one addLines call, and their log text, which may
    // differ from the shown text, is written as they come.
    void takeQuellarLines(const QStringList& lines, OutputLineSplitter& splitter)
    {
        QStringList listed;
        for (const QString& line : lines) {
            const ToolOutputAction action = ToolOutputProtocol(line);
            switch (action.kind) {
            case ToolOutputAction::StageBegin:
                m_sink.stageBegin(QDateTime::currentMSecsSinceEpoch());
                break;
            case ToolOutputAction::StageEnd:
                m_sink.stageEnd();
                break;
            case ToolOutputAction::StageText:
                m_sink.stageText(action.text);
                break;
            case ToolOutputAction::ChartValue:
                m_sink.chartValue(action.value);
                break;
            case ToolOutputAction::ListAndLog:
                listed << action.text;
                m_log.line(action.logText);
                break;
            case ToolOutputAction::DropRest:
                // Whatever else came with this read is dropped.
                m_quellarError = true;
                // Lines gathered before the error line are still shown, and the return skips every
                // line after it in this batch.
                splitter.dropRest();
                if (!listed.isEmpty())
                    m_sink.addLines(listed);
                return;
            }
        }
        if (!listed.isEmpty())
            m_sink.addLines(listed);
    }

    // Finds and runs one tool in the output folder; nothing (and the start message) when it
    // could not be started or the run was stopped first.
    std::optional<ToolRunResult> runOne(const ToolCommand& command, const std::function<void(QByteArrayView)>& output)
    {
        // A stop before the tool starts gives nothing and no message.
        if (m_stop.stop_requested())
            return std::nullopt;
        const auto program = findTool(command.program, m_snapshot.toolFolders);
        ToolRunResult result;
        if (program) {
            ToolRunOptions options;
            options.program = *program;
            options.arguments = command.arguments;
            options.workingDirectory = m_job[JobField::OutputDirectory];
            result = runTool(options, output, m_stop);
        } else {
            result.startError = QStringLiteral("not found");
        }
        // Only the NotStarted status becomes nothing, after a message naming the program and the
        // reason; every other status is returned to the caller.
        if (result.status == ToolRunResult::NotStarted) {
            report(QStringLiteral("No can do! Cannot start %1 (%2).").arg(command.program, result.startError));
            return std::nullopt;
        }
        return result;
    }

    // A line for the list box and, once it is open, the log.
    void report(const QString& text)
    {
        m_sink.addLines({text});
        m_log.line(text);
    }

    RunOutcome refuse(const QString& text)
    {
        m_sink.addLines({text});
        return RunOutcome::Refused;
    }

    RunOutcome fail(const QString& text)
    {
        report(text);
        return RunOutcome::Failed;
    }

    const RunSnapshot& m_snapshot;
    JobRecord m_job; // what the tools get: absolute paths
    RunSink& m_sink;
    std::stop_token m_stop;
    RunLog m_log;
    long long m_positiveCount = 0;
    long long m_negativeCount = 0;
    QString m_vecName;
    bool m_quellarError = false; // Brix Quellar said "<ERROR>"
};

} // namespace

// The whole job runs on the calling thread; the call returns only once the run has ended.
RunOutcome runJob(const RunSnapshot& snapshot, RunSink& sink, std::stop_token stop)
{
    return JobRun(snapshot, sink, stop).go();
}

} // namespace trainer
