#pragma once
// What Vorandel Setup installs and how: the list of files, the install folder, the copies and
// the report of what failed.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace installer {

struct InstallFile {
    QString name;        // the file name, the same in the source and the install folder
    QString description; // the shortcut's description; empty: no shortcut
};

// The suite's programs and the trainer's two tools, in the order they are copied; the first,
// the launcher, gets the desktop shortcut. The system libraries they load (Qt, OpenCV) are
// the package manager's and are not copied.
const QList<InstallFile>& InstallFileList();

// One thing that could not be installed: shown as "<name>: <reason>", or the reason alone
// when there is no name.
struct InstallFailure {
    QString name;
    QString reason;
    QString text() const { return name.isEmpty() ? reason : name + QStringLiteral(": ") + reason; }
    friend bool operator==(const InstallFailure&, const InstallFailure&) = default;
};

// Makes the install folder with its parents; what it makes gets mode 0755 whatever the umask,
// so every user can run the programs. An existing folder is used as it is. False when the
// folder is not there afterwards.
bool makeInstallFolder(const QString& folder);

// Called after each file's copy (whether or not it succeeded) with the file and its path in
// the install folder; returns a failure of its own (the shortcut), if any.
using AfterCopy = std::function<std::optional<InstallFailure>(const InstallFile& file, const QString& installed)>;

// Makes the install folder, then copies each file of `list` in order from `sourceFolder` (the
// folder Setup started in; each through a temporary file, see platform/FileCopy.h), going on
// after a failure. A relative install folder is taken against `sourceFolder`, so the paths
// handed to `afterCopy` are absolute. Returns every failure in order; a folder that cannot be
// made is the only failure and nothing is copied.
QList<InstallFailure> installFiles(const QString& sourceFolder, const QString& installFolder,
                                   const QList<InstallFile>& list, const AfterCopy& afterCopy = {});

} // namespace installer
