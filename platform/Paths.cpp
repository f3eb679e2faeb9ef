#include "platform/Paths.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
    if (!canonical.isEmpty())
        return canonical;
    return QDir::cleanPath(info.absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) { return resolvedPath(a) == resolvedPath(b); }

QString executableFolder() { return QCoreApplication::applicationDirPath(); }

bool renameNoReplace(const QString& from, const QString& to)
{
    // Qt's rename refuses an existing target (renameat2 with RENAME_NOREPLACE where the file
    // system has it, otherwise a checked fallback) for files and folders alike.
    return QDir().rename(from, to);
}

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
