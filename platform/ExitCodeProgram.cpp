/*
 * Runs the program's modal main dialog and returns the exit code the program chose. The code is
 * asked for after the dialog closes and before the dialog is destroyed.
 */
#include "platform/ExitCodeProgram.h"

#include "platform/Startup.h"

#include <QApplication>
#include <QFileInfo>

namespace platform {

int runDialogProgramWithExitCode(int argc, char** argv, const std::function<ExitCodeDialog()>& start)
{
    QApplication app(argc, argv);
    return runMainDialogWithExitCode(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), start);
}

int runMainDialogWithExitCode(const QString& applicationName, const std::function<ExitCodeDialog()>& start)
{
    applyApplicationDefaults(applicationName);
    ExitCodeDialog program = start();
    if (!program.dialog)
        return program.exitCode ? program.exitCode() : 0;
    setMainWindow(program.dialog.get());
    program.dialog->exec();
    const int code = program.exitCode ? program.exitCode() : 0;
    // The main window is cleared before the dialog is destroyed, so it no longer names a dialog
    // that is about to be deleted.
    setMainWindow(nullptr);
    program.dialog.reset(); // destroyed while the application still exists
    return code;
}

} // namespace platform
