#pragma once
// A folder read once, before anything in it is moved or copied, so that what a job adds
// never comes back into its own search.
#include <QString>
#include <QStringList>

namespace filetools {

// The names of every entry of `folder` (hidden ones, links, pipes and the like included;
// "." and ".." left out), sorted in folder order (platform/FolderOrder.h). A missing folder gives no names.
QStringList folderSnapshot(const QString& folder);

} // namespace filetools
