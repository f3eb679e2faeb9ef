#pragma once
// The suite's folders on this machine.
#include <QByteArray>
#include <QString>
#include <string>

namespace platform {

// The application-data folder: $APPDATA when set, else the XDG data home.
QString applicationDataFolder();
// applicationDataFolder() + "/Vorandel", created when missing (empty if it cannot be made).
QString productDataFolder();
// The same folder for a file path: made when missing, and named even when it cannot be made,
// so that a file opened in it then fails (never a path joined to "" that lands at the root).
QString productDataFolderForFiles();
// $ProgramFiles (else "/opt") + "/Vorandel/".
QString installFolder();
// Everything after the last "/" or "\".
QString fileNameOf(const QString& path);
// True when a name part (a prefix typed by the operator) holds "/" or "\": put into a path it
// would lead out of the chosen folder.
bool holdsFolderSeparator(const QString& namePart);
// The path with links and a trailing "/" resolved, for telling whether two paths name the
// same thing. A path that does not exist is made absolute and cleaned.
QString resolvedPath(const QString& path);
// Whether the two paths name the same folder or file.
bool samePath(const QString& a, const QString& b);
// The folder of the running executable.
QString executableFolder();
// Renames `from` to `to` only if nothing is at `to` (not even a dangling link): an existing
// target is never replaced. Works for files and folders within one file system; it never
// copies, so onto another file system it fails with errno EXDEV (platform::moveNoReplace
// moves there). False, with errno set, when it did not happen.
bool renameNoReplace(const QString& from, const QString& to);
bool renameNoReplace(const std::string& from, const std::string& to);
// The path as the file system takes it (what QFile would open).
std::string nativePath(const QString& path);
// Replaces the file at `path` with exactly `bytes` through platform::AtomicFile: on any
// failure false, the old file whole, and the reason in `error` when given.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
