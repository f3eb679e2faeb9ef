#include "filetools/FolderSnapshot.h"

#include "platform/FolderOrder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace filetools {

QStringList folderSnapshot(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
    platform::sortInFolderOrder(names);
    return names;
}

QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return QDir::cleanPath(info.absoluteFilePath());
}

bool samePath(const QString& a, const QString& b)
{
    return resolvedPath(a) == resolvedPath(b);
}

} // namespace filetools
