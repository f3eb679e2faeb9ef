/*
 * Finds and runs the external tools. defaultToolFolders and findTool supply a program path.
 * runTool checks that path, starts a QProcess and polls it on the calling thread, passing output
 * on in chunks. A stop request becomes TERM, and KILL later; then runTool reports how the process
 * ended.
 */
#include "trainer/core/ToolRunner.h"

#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace trainer {

QStringList defaultToolFolders()
{
    // The program's own folder comes first, so a tool there wins over one on PATH; empty PATH
    // entries are skipped.
    QStringList folders{platform::executableFolder()};
    const QString path = qEnvironmentVariable("PATH");
    for (const QString& folder : path.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders << folder;
    return folders;
}

std::optional<QString> findTool(const QString& name, const QStringList& folders)
{
    return platform::findExecutable(name, folders);
}

ToolRunResult runTool(const ToolRunOptions& options, const std::function<void(QByteArrayView)>& output,
                      std::stop_token stop)
{
    ToolRunResult result;
    const QFileInfo program(options.program);
    // A missing or non-executable file is reported as "not found" without starting anything, and
    // the status stays NotStarted.
    if (!program.isFile() || !program.isExecutable()) {
        result.startError = QStringLiteral("not found");
        return result;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(options.workingDirectory);
    process.setProgram(options.program);
    process.setArguments(options.arguments);
    process.start(QIODevice::ReadOnly);
    // -1 waits with no limit until the start succeeds or fails.
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }

    const auto drain = [&] {
        while (process.bytesAvailable() > 0) {
            const QByteArray chunk = process.read(options.chunkSize);
            // Stopping on an empty read keeps the loop from spinning.
            if (chunk.isEmpty())
                break;
            output(chunk);
        }
    };

    bool terminated = false;
    QDeadlineTimer killDeadline;
    while (process.state() != QProcess::NotRunning) {
        // TERM is sent only once, and the kill deadline is counted from that moment.
        if (stop.stop_requested() && !terminated) {
            process.terminate();
            terminated = true;
            killDeadline.setRemainingTime(options.killAfterMs);
        }
        // Once the deadline has passed, kill is called on every pass until the process is gone.
        if (terminated && killDeadline.hasExpired())
            process.kill();
        // Waiting at most pollMs limits how long a stop request can go unseen.
        process.waitForReadyRead(options.pollMs);
        drain();
    }
    // What the tool wrote just before it ended.
    drain();

    if (process.exitStatus() == QProcess::CrashExit) {
        result.status = ToolRunResult::Signalled;
        result.signal = process.exitCode(); // the signal number on this platform
    } else {
        result.status = ToolRunResult::Exited;
        result.exitCode = process.exitCode();
    }
    return result;
}

} // namespace trainer
