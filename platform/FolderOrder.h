#pragma once
// The order of folder listings: by name, case-insensitively, as NTFS returns them; names
// equal but for case keep a fixed order among themselves.
#include <QString>
#include <QStringList>

namespace platform {

bool folderOrderLess(const QString& a, const QString& b);
void sortInFolderOrder(QStringList& names);

} // namespace platform
