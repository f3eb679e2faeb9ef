#pragma once
// How a click on the bar becomes a running program. The program always comes from the bar's
// own table, looked for in fixed folders; nothing from outside chooses what runs.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace launcher {

Q_DECLARE_LOGGING_CATEGORY(launcherLog)

// Where programs are looked for, in order: the launcher's own folder, then the install
// folder ($ProgramFiles or /opt, + "/Vorandel/"). Asked anew on every click.
QStringList programFolders();

// The path of `programFile` in the first of `folders` that holds it as a regular file the
// user may execute; nothing when none does.
std::optional<QString> programPath(const QString& programFile, const QStringList& folders);

// Starts the program at `path` as a process of its own: no shell, no arguments, the
// launcher's environment and current folder; never waits for it. A failure is only traced.
// True when the process was started.
bool RunProgram(const QString& path);

// Starts bar item `number` (1 to 13): its program from programFolders() through `start`.
// A program found nowhere or failing to start is traced and otherwise ignored.
using ProgramStarter = std::function<bool(const QString& path)>;
bool startItem(int number, const ProgramStarter& start = RunProgram);

} // namespace launcher
