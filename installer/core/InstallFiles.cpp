#include "installer/core/InstallFiles.h"

#include "platform/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace installer {

const QList<InstallFile>& InstallFileList()
{
    static const QList<InstallFile> list{
        {"Vorandel", "Vorandel"}, {"Oskarda", {}},  {"Quorrel", {}},    {"Quindle", {}},       {"Scrandle", {}},
        {"Fallowin", {}},         {"Tallybrook", {}}, {"Tolvane", {}},  {"Stillara", {}},      {"Pelvane", {}},
        {"Monitor", {}},          {"Confidence", {}}, {"Brixtrain", {}}, {"Brix Quellar", {}}, {"Brix Vestrel", {}},
        {"Nimbrel", {}},
    };
    return list;
}

bool makeInstallFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty())
        return false;
    // Each missing part is made on its own, so each can be given 0755 (mkdir applies the umask).
    const QStringList parts = clean.split(u'/');
    QString path = clean.startsWith(u'/') ? QString() : QDir::currentPath();
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
            continue;
        }
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        ::chmod(native.constData(), 0755);
    }
    return QFileInfo(clean).isDir();
}

QList<InstallFailure> installFiles(const QString& sourceFolder, const QString& installFolder,
                                   const QList<InstallFile>& list, const AfterCopy& afterCopy)
{
    // A relative folder (a relative ProgramFiles) is taken against the folder Setup started
    // in, once, before anything is made: every path it hands on, the shortcut's too, is whole.
    const QString target = QDir::cleanPath(QDir(sourceFolder).absoluteFilePath(installFolder));
    if (!makeInstallFolder(target))
        return {{target, platform::copyResultText(platform::CopyResult::CannotWrite)}};

    QList<InstallFailure> failures;
    for (const InstallFile& file : list) {
        // Names come from the fixed list; one that would lead out of either folder is refused.
        const bool plainName = !file.name.isEmpty() && !file.name.contains(u'/') && file.name != "."
                            && file.name != "..";
        const QString installed = target + u'/' + file.name;
        if (!plainName) {
            failures.push_back({file.name, platform::copyResultText(platform::CopyResult::NotFound)});
        } else {
            const platform::CopyResult result =
                platform::copyThroughTemporary(QDir(sourceFolder).filePath(file.name), target, installed);
            if (result != platform::CopyResult::Copied)
                failures.push_back({file.name, platform::copyResultText(result)});
        }
        if (afterCopy) {
            if (auto failure = afterCopy(file, installed))
                failures.push_back(*failure);
        }
    }
    return failures;
}

} // namespace installer
