#pragma once
// The checks that both list tools make on their source and destination folders before a job.
#include <QString>
#include <optional>

namespace filetools {

// The refusal toast, or nothing when the folders may be used: a source is needed; with
// `needsDestination` a destination is too, and it must not be the source (links and a
// trailing "/" resolved), so that nothing is written into the folder being read.
std::optional<QString> folderPairRefusal(const QString& source, const QString& destination, bool needsDestination);

} // namespace filetools
