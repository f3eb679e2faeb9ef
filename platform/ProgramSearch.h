#pragma once
// Finding a program file by name in a list of folders (the trainer's tools, the launcher's
// programs).
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The absolute path of the first `name` in `folders`, in their order, that is a regular file
// (a link counts by what it points to) the user may execute; nothing when there is none.
// Folders, dangling links and files without the execute bit are passed over; an empty folder
// entry is skipped, never read as the current or root folder.
std::optional<QString> findExecutable(const QString& name, const QStringList& folders);

} // namespace platform
