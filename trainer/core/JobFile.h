#pragma once
// A training project on disk: the job record, encrypted with the record-file key, as the one
// slot of "<name>.cvproj" in the product data folder. A save refuses what the record cannot
// hold whole and leaves the old file whole when it fails; a load never changes a file.
#include "trainer/core/JobRecord.h"

#include <QString>

namespace trainer {

// The four texts of a project (name, both lists, output folder) are stored with at most this
// many characters.
constexpr int kLongestProjectText = 126;

struct SaveJobOutcome {
    enum class Kind {
        Saved,
        Missing,    // `field` is empty: the project name, a list or the output folder
        TooLong,    // `field` holds more than it may be stored with
        UnsafeName, // the project name holds "/" or "\", which would leave the data folder
        NotWritten, // the data folder or the file could not be written
    };
    Kind kind = Kind::Saved;
    JobField field = JobField::ProjectName;
    QString name; // the project's name as given

    bool saved() const { return kind == Kind::Saved; }
    // What the operator is told: "<name> saved!" or why nothing was saved.
    QString message() const;
};

// Checks the record (the name, the positive list, the negative list and the output folder
// must be given, in that order, each within kLongestProjectText characters; every other
// field within its width) and writes it as the project file of its name in `dataFolder`.
SaveJobOutcome saveJob(const QString& dataFolder, const JobRecord& record);

struct LoadJobOutcome {
    enum class Kind {
        Loaded,
        UnsafeName, // the name holds "/" or "\": nothing was read
        Unreadable, // missing, or not a project of this key: the record is empty
    };
    Kind kind = Kind::Unreadable;
    JobRecord record; // all empty unless Loaded
    QString name;

    bool loaded() const { return kind == Kind::Loaded; }
    // Why nothing was loaded; empty when it was.
    QString message() const;
};

// The project of a name, from the data folder.
LoadJobOutcome loadJob(const QString& dataFolder, const QString& projectName);
// The project file at `path`, wherever it lies, shown under `projectName`.
LoadJobOutcome loadJobFile(const QString& path, const QString& projectName);

} // namespace trainer
