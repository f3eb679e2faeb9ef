#pragma once
// Writing the positive sample list from the image list: the checks before anything is
// written, and the whole-file save.
#include "selector/core/ImageRow.h"

#include <QString>
#include <optional>
#include <vector>

namespace selector {

// The refusal toast for a project name that cannot name a file, or nothing when it can.
// An empty name is the caller's own refusal and is not judged here.
std::optional<QString> projectNameRefusal(const QString& projectName);

// The refusal toast for the first row that the list format cannot carry, or nothing.
std::optional<QString> unfitRowRefusal(const std::vector<ImageRow>& rows);

// Where the list of a project goes: folder + "/" + name + ".txt".
QString positiveListPath(const QString& folder, const QString& projectName);

// Writes every row in order to `path`, replacing the old file only when the whole new file
// has been written. False (the old file untouched) when it could not be written.
bool savePositiveList(const QString& path, const std::vector<ImageRow>& rows);

} // namespace selector
