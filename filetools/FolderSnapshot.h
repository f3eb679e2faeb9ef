#pragma once
// A folder read once, before anything in it is moved or copied, so that what a job adds
// never comes back into its own search.
#include <QString>
#include <QStringList>
#include <optional>

namespace filetools {

// The names of every entry of `folder` (hidden ones, links, pipes and the like included;
// "." and ".." left out), sorted in folder order (platform/FolderOrder.h). Nothing when the
// folder cannot be read whole (missing, not a folder, no permission, an error part way):
// an unreadable folder must never pass for an empty one.
std::optional<QStringList> folderSnapshot(const QString& folder);

} // namespace filetools
