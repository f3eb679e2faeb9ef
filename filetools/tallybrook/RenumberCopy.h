#pragma once
// The renumbering copy: every regular file of a folder copied into another folder under
// consecutive numbered names.
#include "platform/NumberedNames.h"

#include <QString>
#include <optional>

namespace tallybrook {

struct RenumberResult {
    bool sourceUnreadable = false; // the source could not be read: nothing was copied
    int copied = 0;
    int passedOver = 0; // folders, pipes, sockets, devices: not copied, but numbered
    int failed = 0;     // entries that could not be examined, and copies that failed
};

// The refusal toast for folders or a prefix that must not be used, or nothing when they may.
std::optional<QString> refusal(const QString& source, const QString& destination, const platform::NumberedNames& names);

// Copies (refusal() must have passed). The source folder is read once before the first copy
// (a folder that cannot be read copies nothing and says so),
// sorted by name, so copies never come back into the job. Each entry uses up one number,
// whatever becomes of it. Regular files (and links to them) are copied to a temporary file in
// the destination and renamed over their new name: an existing file of that name is
// replaced, and a failed copy leaves it as it was. The copies run on a few threads inside
// the call; it returns when all have ended.
RenumberResult renumberCopy(const QString& source, const QString& destination, const platform::NumberedNames& names);

} // namespace tallybrook
