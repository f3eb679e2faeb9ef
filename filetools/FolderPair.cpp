/*
 * Returns the first refusal met, in a fixed order: no source, then, only when a destination is
 * needed, no destination, then both naming one folder.
 */
#include "filetools/FolderPair.h"

#include "platform/Paths.h"

namespace filetools {

std::optional<QString> folderPairRefusal(const QString& source, const QString& destination, bool needsDestination)
{
    if (source.isEmpty())
        return QStringLiteral("No can do! Needs a source directory.");
    if (!needsDestination)
        return std::nullopt;
    if (destination.isEmpty())
        return QStringLiteral("No can do! Needs a destination directory.");
    if (platform::samePath(source, destination))
        return QStringLiteral("No can do! Destination must be different than source.");
    return std::nullopt;
}

} // namespace filetools
