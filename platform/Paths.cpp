/*
 * Finds the data and install folders, takes paths apart and compares them, renames without
 * replacing, and saves files whole. The no-replace rename tries renameat2 with RENAME_NOREPLACE
 * first. Where the file system lacks the flag, a file goes through a hard link and an unlink, and
 * a folder through a check and then a rename.
 */
#include "platform/Paths.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString applicationDataFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return appData;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString productDataFolder()
{
    const QString folder = QDir(applicationDataFolder()).filePath("Vorandel");
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString productDataFolderForFiles()
{
    const QString folder = productDataFolder();
    return folder.isEmpty() ? QDir(applicationDataFolder()).filePath("Vorandel") : folder;
}

QString installFolder()
{
    QString programFiles = qEnvironmentVariable("ProgramFiles");
    if (programFiles.isEmpty())
        programFiles = "/opt";
    return programFiles + "/Vorandel/";
}

QString fileNameOf(const QString& path)
{
    // With no separator both searches give -1, so mid(0) returns the whole path.
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

bool holdsFolderSeparator(const QString& namePart)
{
    return namePart.contains(u'/') || namePart.contains(u'\\');
}

QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty when nothing exists at the path.
    if (!canonical.isEmpty())
        return canonical;
    return QDir::cleanPath(info.absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) { return resolvedPath(a) == resolvedPath(b); }

QString executableFolder() { return QCoreApplication::applicationDirPath(); }

bool renameNoReplace(const std::string& from, const std::string& to)
{
    // Qt's rename is no use here: across file systems it copies straight into the final name
    // and leaves that behind when the copy fails.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean the flag is unsupported; EEXIST, EXDEV and the rest are real answers.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the flag. A hard link refuses an existing name just as well.
    struct stat info {};
    // lstat, so a link to a folder counts as a link and takes the hard-link way.
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return false;
        // When the source cannot be removed, the new name goes again so the entry is not left
        // under both names; errno keeps the unlink's error.
        if (::unlink(from.c_str()) != 0) {
            const int error = errno;
            ::unlink(to.c_str());
            errno = error;
            return false;
        }
        return true;
    }
    // A folder cannot be linked: checked, then renamed (a name made in between is the only gap).
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    // Any error other than the target's absence, such as EACCES, is passed on.
    if (errno != ENOENT)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const QString& from, const QString& to) { return renameNoReplace(nativePath(from), nativePath(to)); }

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool saveWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    std::string reason;
    const bool saved =
        saveFileAtomically(nativePath(path), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           &reason);
    if (error)
        *error = QString::fromLocal8Bit(reason);
    return saved;
}

} // namespace platform
