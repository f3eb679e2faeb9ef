#pragma once
// Saving and loading a selector project: a record file with the record-file key, slot 0 the
// header, then one slot per row in list order.
#include "selector/core/ProjectRecord.h"

#include <QString>
#include <optional>
#include <vector>

namespace selector {

inline constexpr char kProjectExtension[] = ".proj";

// Where a project name is kept: the product data folder + "/" + name, then ".proj" unless
// the name already contains ".proj". The data folder is made when missing.
QString projectPath(const QString& projectName);
// The combo's text for a name: without a trailing ".proj".
QString projectDisplayName(const QString& projectName);
// The names of the stored projects: every file of `folder` whose name ends exactly in ".proj",
// without that ending (a file named just ".proj" keeps its name).
QStringList storedProjectNames(const QString& folder);

// The refusal toast for a project whose texts do not fit their fields, naming the first
// offender, or nothing when everything fits.
std::optional<QString> projectTooLongRefusal(const ProjectHeader& header, const std::vector<ImageRow>& rows);

// Replaces the file with exactly rows.size() + 1 slots; the old file stays whole on failure.
bool saveProject(const QString& path, const ProjectHeader& header, const std::vector<ImageRow>& rows);

struct LoadedProject {
    enum class State {
        Read,       // the header read (rows up to the first slot that does not)
        Missing,    // no such file (or it cannot be opened): an empty project
        Empty,      // a file of no bytes: an empty project
        Unreadable, // bytes that are not a project of this key: an empty project
    };
    State state = State::Missing;
    ProjectHeader header;   // all zero unless Read
    std::vector<ImageRow> rows; // in list order
};

// Opens the file read-only; never creates or changes it.
LoadedProject loadProject(const QString& path);

} // namespace selector
