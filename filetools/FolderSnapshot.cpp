#include "filetools/FolderSnapshot.h"

#include "platform/FolderOrder.h"

#include <QDir>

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

} // namespace filetools
