#pragma once
// The dialog program whose exit code it decides itself (the installer: 1 after a refusal or
// a failure). The start-up steps are runDialogProgram's.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

struct ExitCodeDialog {
    std::unique_ptr<QDialog> dialog; // the main dialog, or null when the program ends at once
    std::function<int()> exitCode;   // asked after the dialog has closed, before it is destroyed
};

// Makes the application, applies the defaults, then calls `start`: without a dialog the
// program ends with its exit code; otherwise the dialog runs modally and the program ends
// with the exit code it sets.
int runDialogProgramWithExitCode(int argc, char** argv, const std::function<ExitCodeDialog()>& start);

// The part after the application exists, under `applicationName`.
int runMainDialogWithExitCode(const QString& applicationName, const std::function<ExitCodeDialog()>& start);

} // namespace platform
