#pragma once
// A folder read once, before anything in it is moved or copied, so that what a job adds
// never comes back into its own search.
#include <QString>
#include <QStringList>

namespace filetools {

// The names of every entry of `folder` (hidden ones, links, pipes and the like included;
// "." and ".." left out), sorted in folder order (platform/FolderOrder.h). A missing folder gives no names.
QStringList folderSnapshot(const QString& folder);

// The path with links and a trailing "/" resolved, for telling whether two paths name the
// same thing. A path that does not exist is made absolute and cleaned.
QString resolvedPath(const QString& path);

// Whether the two paths name the same folder or file.
bool samePath(const QString& a, const QString& b);

} // namespace filetools
