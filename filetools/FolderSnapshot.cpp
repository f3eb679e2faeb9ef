#include "filetools/FolderSnapshot.h"

#include "platform/FolderOrder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace filetools {

std::optional<QStringList> folderSnapshot(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    // Read with the system's own calls: a folder listing through QDir gives an empty list
    // for a folder it cannot open, with no way to tell the two apart.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return std::nullopt;
    QStringList names;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            failed = errno != 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    platform::sortInFolderOrder(names);
    return names;
}

} // namespace filetools
