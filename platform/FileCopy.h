#pragma once
// Copying one file so that the target is either the old file or the whole new one: the bytes
// go into a temporary file beside the target, are flushed to disk, and the temporary file is
// renamed over the target. A running program at the target keeps running on its old file.
#include <QString>

namespace platform {

enum class CopyResult {
    Copied,
    NotFound,       // nothing at the source path
    NotRegularFile, // a link, folder, pipe, device … at the source: never read
    CannotRead,     // the source could not be opened or read
    CannotWrite,    // the temporary file could not be made, written, flushed or renamed
};

// The operator's words for a failed copy: "not found", "not a regular file", "cannot be read",
// "cannot be written" (empty for Copied).
QString copyResultText(CopyResult result);

// Copies the regular file `source` (a link is not followed, a pipe never blocks) to `target`
// through a temporary file in `targetFolder` (the target's folder). The copy gets mode 0755
// when the source has any execute bit (a program), else 0644, whatever the source's other
// bits: never group or other write, set-id or sticky bits. On any failure the temporary file
// is removed and an earlier target stays whole.
CopyResult copyThroughTemporary(const QString& source, const QString& targetFolder, const QString& target);

} // namespace platform
