/*
 * Walks the folders in order and returns the absolute path of the first file named `name` that
 * QFileInfo reports executable.
 */
#include "platform/ProgramSearch.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

std::optional<QString> findExecutable(const QString& name, const QStringList& folders)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& folder : folders) {
        // An empty entry would make QDir resolve `name` against the current folder.
        if (folder.isEmpty())
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace platform
