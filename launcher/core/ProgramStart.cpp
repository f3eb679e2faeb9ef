/*
 * Turns a bar item number into a started program. The item's file name is looked up in the
 * launcher's folder, then the install folder, and the path found goes to a starter, RunProgram by
 * default, which starts it detached. Every failure is logged to the "vorandel.launcher" category
 * and reported as false.
 */
#include "launcher/core/ProgramStart.h"

#include "launcher/core/LauncherItems.h"
#include "platform/Paths.h"
#include "platform/ProgramSearch.h"

#include <QDir>
#include <QProcess>

namespace launcher {

// Only info and above are enabled by default, so the qCDebug traces below stay silent unless
// logging rules turn them on.
Q_LOGGING_CATEGORY(launcherLog, "vorandel.launcher", QtInfoMsg)

QStringList programFolders()
{
    return {platform::executableFolder(), platform::installFolder()};
}

std::optional<QString> programPath(const QString& programFile, const QStringList& folders)
{
    return platform::findExecutable(programFile, folders);
}

bool RunProgram(const QString& path)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments({});
    process.setWorkingDirectory(QDir::currentPath());
    // Standard input comes from the null device, so the child never reads the launcher's input.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // The detached process outlives this QProcess object, which goes out of scope on return.
    if (!process.startDetached(&pid)) {
        qCDebug(launcherLog) << "RunProgram: cannot start" << path << "-" << process.errorString();
        return false;
    }
    qCDebug(launcherLog) << "RunProgram: started" << path << "as process" << pid;
    return true;
}

bool startItem(int number, const ProgramStarter& start)
{
    // Checked first because launcherItem uses at(), which throws for an index outside the table.
    if (number < 1 || number > kItemCount)
        return false;
    const QString file = QString::fromLatin1(launcherItem(number).programFile);
    const QStringList folders = programFolders();
    const std::optional<QString> path = programPath(file, folders);
    if (!path) {
        qCDebug(launcherLog) << "RunProgram:" << file << "is in none of" << folders;
        return false;
    }
    return start(*path);
}

} // namespace launcher
