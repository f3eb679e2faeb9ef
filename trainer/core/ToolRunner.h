#pragma once
// Runs one external tool as a child process: no shell, standard output and error merged
// into one stream read in chunks, standard input on the null device. Works on any thread
// without an event loop (the training thread).
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>

namespace trainer {

// Where the tools are looked for by default: the program's own folder, then PATH.
QStringList defaultToolFolders();

// The first executable file named `name` in the folders; nothing when there is none.
std::optional<QString> findTool(const QString& name, const QStringList& folders);

struct ToolRunResult {
    enum Status {
        NotStarted, // the tool could not be found or started: see startError
        Exited,     // ended by itself or by exit: see exitCode
        Signalled,  // ended by a signal: see signal
    };
    Status status = NotStarted;
    QString startError; // "not found" or the system's reason
    int exitCode = 0;
    int signal = 0;
};

struct ToolRunOptions {
    QString program;    // path of the executable
    QStringList arguments;
    QString workingDirectory;
    int chunkSize = 1023;        // bytes handed on at most per call
    int pollMs = 100;            // how often the stop flag is looked at, at most
    int killAfterMs = 5000;      // after TERM, KILL
};

// Runs the tool until its output has ended and it has exited. Every chunk of output goes
// to `output` in order. When `stop` is requested the tool gets TERM, and KILL when it is
// still there after killAfterMs.
ToolRunResult runTool(const ToolRunOptions& options, const std::function<void(QByteArrayView)>& output,
                      std::stop_token stop = {});

} // namespace trainer
