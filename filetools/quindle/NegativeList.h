#pragma once
// The negative image list: one full path per line, CR LF after each, for every ".jpg" or
// ".png" image at the top level of a folder. With Copy and Rename the folder's entries are
// also moved into a destination under numbered names, and the new paths are listed.
#include "platform/NumberedNames.h"

#include <QString>
#include <optional>

namespace quindle {

// Every line of the list ends in CR LF.
inline constexpr char kLineEnd[] = "\r\n";

struct ListJob {
    QString source;
    QString destination;
    bool copyAndRename = false;
    platform::NumberedNames names; // the new names under Copy and Rename
    QString listPath;
};

struct ListResult {
    bool sourceUnreadable = false; // the source could not be read: no list, nothing moved
    bool listWritten = false; // false: the list could not be written (see `moved`)
    int moved = 0;            // entries moved; 0 whenever the list could not be written first
    int linesWritten = 0;
    int failures = 0;         // moves that failed, and images whose path holds a line break
    bool noMoveSucceeded = false; // Copy and Rename moved not one entry: the list is untouched
};

// Whether a path is listed: it ends exactly in ".jpg" or ".png" (lower case only).
bool isListedImage(const QString& path);

// The refusal toast for a job that must not start, or nothing when it may. The list's name
// must be a full path: a relative one would land in whatever folder the program started in.
std::optional<QString> refusal(const ListJob& job);

// Runs the job (refusal() must have passed). Reads the source folder once before the list
// is opened and before anything moves (a folder that cannot be read leaves any list at the
// output path untouched); the list file and the destination folder, when they
// lie in the source folder, are left out and use no number. The whole list, with the new
// names, is written to a temporary file and synced to disk before anything moves, and put in
// place after the moves: a list that cannot be written (a full disk) moves nothing. Entries
// whose move fails are left out of the list, so it names exactly the files that are there
// under their listed names; when not one move succeeds, any list at the output path is left
// as it was.
ListResult createNegativeList(const ListJob& job);

} // namespace quindle
