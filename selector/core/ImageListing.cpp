/*
 * Lists the .png and .jpg files of a folder and puts image paths and rows into the platform's
 * folder order.
 */
#include "selector/core/ImageListing.h"

#include "platform/FolderOrder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace selector {

bool imagePathLess(const QString& a, const QString& b)
{
    return platform::folderOrderLess(a, b);
}

void sortRows(std::vector<ImageRow>& rows)
{
    // A stable sort keeps rows whose paths compare equal in their earlier order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ImageRow& a, const ImageRow& b) { return imagePathLess(a.path, b.path); });
}

QStringList listImageDirectory(const QString& folder)
{
    // An empty folder string gives nothing, so the current directory is never listed by accident.
    if (folder.isEmpty())
        return {};
    const QString base = QDir::cleanPath(folder);
    QStringList paths;
    // Regular files only (links to them too): a folder named x.png is not an image.
    const QFileInfoList entries = QDir(base).entryInfoList({"*.png", "*.jpg"}, QDir::Files | QDir::Hidden,
                                                           QDir::Unsorted);
    paths.reserve(entries.size());
    for (const QFileInfo& info : entries)
        paths << info.filePath();
    std::sort(paths.begin(), paths.end(), imagePathLess);
    return paths;
}

} // namespace selector
