#pragma once
// The start-up every program of the suite shares.
#include "platform/Profile.h"

#include <QDialog>
#include <QIcon>
#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Sets what every program shares once its application object exists: organisation and
// application name, C numbers, font substitutions and the dialog font, the program's
// logging category (debug output off).
void applyApplicationDefaults(const QString& applicationName);

// Maps the Windows font families of the suite ("Segoe UI", "MS Shell Dlg") to
// "Liberation Sans" and "Arial Nova Cond" to "DejaVu Sans Condensed"; part of
// applyApplicationDefaults.
void installFontSubstitutions();

// The logging category of this program ("vorandel.<name>"), quiet unless enabled by rules.
const QLoggingCategory& programLog();

// The program's main window: toasts are owned by it and centred over it.
QWidget* mainWindow();
void setMainWindow(QWidget* window);

// A small icon drawn for a program: its initials on a coloured square.
QIcon programIcon(const QString& initials, const QColor& colour);

// Runs one dialog program: makes the application (name = the executable's base name),
// applies the defaults, builds the main dialog, runs it modally and destroys it while the
// application still exists. Returns the process exit code.
int runDialogProgram(int argc, char** argv,
                     const std::function<std::unique_ptr<QDialog>()>& makeMainDialog);

// The part of runDialogProgram after the application exists: applies the defaults under
// `applicationName`, builds the main dialog, runs it with exec(), destroys it and returns 0.
int runMainDialog(const QString& applicationName, const std::function<std::unique_ptr<QDialog>()>& makeMainDialog);

} // namespace platform
