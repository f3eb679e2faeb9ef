#pragma once
// The image list of a folder and its order.
#include "selector/core/ImageRow.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace selector {

// The list's order: by full path, case-insensitively, as folder listings are sorted.
bool imagePathLess(const QString& a, const QString& b);
void sortRows(std::vector<ImageRow>& rows);

// The full paths of the regular files at the top level of `folder` whose names end in
// ".png" or ".jpg" (any case), in list order. A missing folder gives none.
QStringList listImageDirectory(const QString& folder);

} // namespace selector
