#include "filetools/quindle/NegativeList.h"

#include "filetools/EntryAccess.h"
#include "filetools/FolderPair.h"
#include "filetools/FolderSnapshot.h"
#include "filetools/NumberedName.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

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
        if (auto refused = job.names.refusal())
            return refused;
    if (job.listPath.isEmpty())
        return QStringLiteral("No can do! Needs an output file name.");
    if (QDir::isRelativePath(job.listPath))
        return QStringLiteral("No can do! The output file name needs a full path.");
    return std::nullopt;
}

namespace {

// Entries of the source folder that are the job's own output and must not be touched.
bool isJobOwnEntry(const QString& entryPath, const ListJob& job, const QString& listResolved)
{
    const QString resolved = platform::resolvedPath(entryPath);
    if (resolved == listResolved)
        return true;
    return job.copyAndRename && resolved == platform::resolvedPath(job.destination);
}

} // namespace

ListResult createNegativeList(const ListJob& job)
{
    ListResult result;
    // Folders as the pickers give them, but a trailing "/" would double in every new path.
    const QString source = QDir::cleanPath(job.source);
    const QString destination = QDir::cleanPath(job.destination);
    const std::optional<QStringList> snapshot = filetools::folderSnapshot(source);
    if (!snapshot) {
        result.sourceUnreadable = true;
        return result;
    }
    const QStringList& names = *snapshot;
    const QString listResolved = platform::resolvedPath(job.listPath);

    // Every entry's path and number are fixed first, so that the whole list can be on the
    // disk before the first file moves.
    struct Entry {
        QString oldPath;
        QString path;
        bool listed = false;
    };
    std::vector<Entry> entries;
    std::int64_t number = job.names.firstNumber;
    for (const QString& name : names) {
        const QString oldPath = source + u'/' + name;
        if (isJobOwnEntry(oldPath, job, listResolved))
            continue;
        Entry entry{oldPath, oldPath};
        if (job.copyAndRename)
            entry.path = filetools::numberedName(destination, job.names, number, name);
        ++number;
        entry.listed = isListedImage(entry.path);
        if (entry.listed && (entry.path.contains(u'\r') || entry.path.contains(u'\n'))) {
            entry.listed = false;
            ++result.failures;
        }
        entries.push_back(std::move(entry));
    }
    const auto listBytes = [&](const std::vector<bool>& moved) {
        QByteArray bytes;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].listed || (job.copyAndRename && !moved[i]))
                continue;
            bytes += entries[i].path.toUtf8();
            bytes += kLineEnd;
        }
        return bytes;
    };

    // The list as it will be when every move succeeds, safe on the disk: a list that cannot
    // be written moves nothing.
    std::vector<bool> moved(entries.size(), true);
    platform::AtomicFile list(platform::nativePath(job.listPath));
    const QByteArray planned = listBytes(moved);
    if (!list.open() || !list.write(planned.constData(), static_cast<std::size_t>(planned.size()))
        || !list.flushToDisk())
        return result;

    bool allMoved = true;
    if (job.copyAndRename) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            moved[i] = filetools::moveEntry(entries[i].oldPath, entries[i].path);
            if (moved[i]) {
                ++result.moved;
            } else {
                ++result.failures;
                allMoved = false;
            }
        }
        // Not one move worked (a folder the operator may list but not enter): nothing has
        // changed, so neither does the list.
        if (!entries.empty() && result.moved == 0) {
            list.discard();
            result.noMoveSucceeded = true;
            result.failures = static_cast<int>(entries.size());
            return result;
        }
    }
    const QByteArray final = allMoved ? planned : listBytes(moved);
    if (allMoved) {
        result.listWritten = list.commit();
    } else {
        // A smaller list without the entries that stayed behind, in the room the first one had.
        list.discard();
        result.listWritten = platform::saveWholeFile(job.listPath, final);
    }
    if (result.listWritten)
        result.linesWritten = static_cast<int>(final.count(kLineEnd));
    return result;
}

} // namespace quindle
