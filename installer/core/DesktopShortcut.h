#pragma once
// The launcher's shortcut on the operator's desktop: a .desktop launcher file, and the rule
// that finds the desktop folder (the invoking user's when run through sudo).
#include "installer/core/InstallFiles.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include <sys/types.h>

namespace installer {

// The Exec value that runs exactly `program` with no arguments: the path in double quotes,
// with the desktop file's escapes; for a path holding "%", which GLib's launcher refuses as
// the program itself, "/bin/sh" runs it. Nothing for a path holding a control character.
std::optional<QString> desktopExecValue(const QString& program);

// The whole desktop entry of a shortcut named `name` that starts `program`; nothing when
// the program path cannot be written as an Exec value.
std::optional<QByteArray> desktopEntry(const QString& name, const QString& description, const QString& program);

// The shortcut's file name: the part of the file name before its first "." + ".desktop".
QString shortcutFileName(const QString& fileName);

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
};

struct DesktopFolder {
    QString path;
    std::optional<Owner> owner; // who gets the shortcut (the sudo user); none: the process
};

// A user of the machine as the user database gives it.
struct UserRecord {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
};
using UserLookup = std::function<std::optional<UserRecord>(const QString& name)>;
// The user database (getpwnam).
std::optional<UserRecord> lookUpUser(const QString& name);

// The desktop folder of a home: XDG_DESKTOP_DIR of the home's .config/user-dirs.dirs
// ("$HOME/…" or an absolute path), else the home's "Desktop".
QString desktopOfHome(const QString& home);

// Where the shortcut goes. Run through sudo (effective user 0 and `sudoUser` set), the
// invoking user's desktop, the file given to that user; otherwise, or for a user the
// database does not know, `ownDesktop` (the process's own desktop folder).
DesktopFolder desktopFolderFor(bool effectiveRoot, const QString& sudoUser, const UserLookup& lookUp,
                               const QString& ownDesktop);
// The same for this process: its effective user, SUDO_USER, the user database and its own
// desktop folder.
DesktopFolder currentDesktopFolder();

// Writes the shortcut `fileName` into the desktop folder (mode 0755, through a temporary file
// renamed over an earlier one, so a link at the target is replaced, never followed). With an
// owner, the folder must belong to that user and the file is given to them. Returns the
// failure: "no desktop folder <path>" or "<shortcut path>: cannot be written".
std::optional<InstallFailure> writeDesktopShortcut(const DesktopFolder& desktop, const QString& fileName,
                                                   const QString& description, const QString& program);

} // namespace installer
