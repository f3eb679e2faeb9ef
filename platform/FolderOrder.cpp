/*
 * Folder-listing order: names compared ignoring case, with a case-sensitive compare only to break
 * ties.
 */
#include "platform/FolderOrder.h"

#include <algorithm>

namespace platform {

bool folderOrderLess(const QString& a, const QString& b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    // Only names equal but for case get here, such as "README" and "Readme": code-unit order puts
    // "README" first, so a sort never depends on input order.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sortInFolderOrder(QStringList& names) { std::sort(names.begin(), names.end(), folderOrderLess); }

} // namespace platform
