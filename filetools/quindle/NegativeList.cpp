#include "filetools/quindle/NegativeList.h"

#include "filetools/FolderPair.h"
#include "filetools/FolderSnapshot.h"
#include "filetools/NumberedName.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quindle {

bool isListedImage(const QString& path)
{
    return path.endsWith(u".jpg", Qt::CaseSensitive) || path.endsWith(u".png", Qt::CaseSensitive);
}

std::optional<QString> refusal(const ListJob& job)
{
    if (auto refused = filetools::folderPairRefusal(job.source, job.destination, job.copyAndRename))
        return refused;
    if (job.copyAndRename)
        if (auto refused = filetools::prefixRefusal(job.prefix))
            return refused;
    if (job.listPath.isEmpty())
        return QStringLiteral("No can do! Needs an output file name.");
    return std::nullopt;
}

namespace {

// Entries of the source folder that are the job's own output and must not be touched.
bool isJobOwnEntry(const QString& entryPath, const ListJob& job, const QString& listResolved)
{
    const QString resolved = filetools::resolvedPath(entryPath);
    if (resolved == listResolved)
        return true;
    return job.copyAndRename && resolved == filetools::resolvedPath(job.destination);
}

} // namespace

ListResult createNegativeList(const ListJob& job)
{
    ListResult result;
    // Folders as the pickers give them, but a trailing "/" would double in every new path.
    const QString source = QDir::cleanPath(job.source);
    const QString destination = QDir::cleanPath(job.destination);
    const QStringList names = filetools::folderSnapshot(source);
    const QString listResolved = filetools::resolvedPath(job.listPath);

    QSaveFile list(job.listPath);
    if (!list.open(QIODevice::WriteOnly))
        return result;

    std::int64_t number = job.firstNumber;
    for (const QString& name : names) {
        const QString oldPath = source + u'/' + name;
        if (isJobOwnEntry(oldPath, job, listResolved))
            continue;
        QString path = oldPath;
        if (job.copyAndRename) {
            path = filetools::numberedName(destination, job.prefix, number, name);
            if (!platform::renameNoReplace(oldPath, path)) {
                ++result.failures;
                ++number;
                continue;
            }
        }
        ++number;
        if (!isListedImage(path))
            continue;
        if (path.contains(u'\r') || path.contains(u'\n')) {
            ++result.failures;
            continue;
        }
        list.write(path.toUtf8());
        list.write(kLineEnd, 2);
        ++result.linesWritten;
    }
    result.listWritten = list.commit();
    return result;
}

} // namespace quindle
