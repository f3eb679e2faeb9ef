#pragma once
// Copying one file so that the target is either what was there before or the whole new file:
// the bytes go into a temporary file beside the target (through the save sink of
// platform/AtomicFile.h), are flushed to disk and checked for their full size, and only then
// does the temporary file take the target's name. Replacing, it is renamed over the target,
// so a running program at the target keeps running on its old file; keeping, it takes the
// name only where nothing is.
//
// Moving an entry without replacing anything: a rename within one file system, a copy of
// that kind followed by the removal of the source onto another one.
#include <QString>

#include <cstdint>

namespace platform {

enum class CopyResult {
    Copied,
    NotFound,       // nothing at the source path
    NotRegularFile, // a link, folder, pipe, device … at the source: never read
    CannotRead,     // the source could not be opened or read
    CannotWrite,    // the temporary file could not be made, written, flushed or renamed
    TargetExists,   // something is at the target and ExistingTarget::Keep was asked for
};

// The operator's words for a failed copy: "not found", "not a regular file", "cannot be read",
// "cannot be written", "already exists" (empty for Copied).
QString copyResultText(CopyResult result);

// What becomes of anything already at the target.
enum class ExistingTarget {
    Replace, // the copy is renamed over it (a link at the target is replaced, never followed)
    Keep,    // it stays as it is (a dangling link too), and the copy fails with TargetExists
};

// What the copy takes over from the source besides its bytes.
enum class CopyAttributes {
    // Mode 0755 when the source has any execute bit (a program), else 0644, whatever the
    // source's other bits: never group or other write, set-id or sticky bits.
    Normalised,
    // The source's permission bits (without set-id or sticky bits), its owner where the
    // process may give the file away, and its access and modification times: a file moved to
    // another file system stays as it was.
    Kept,
};

struct CopyOptions {
    ExistingTarget existing = ExistingTarget::Replace;
    CopyAttributes attributes = CopyAttributes::Normalised;
};

// The file a copy made, to tell it from whatever may later take its name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Copies the regular file `source` (a link is not followed, a pipe never blocks) to `target`
// through a temporary file in `targetFolder` (the target's folder). With ExistingTarget::Keep
// the target's new name is on the disk too (its folder synced) when Copied comes back. On any
// failure the temporary file is removed, an earlier target stays whole, nothing new is at the
// target, and errno says why. `placed`, when given, receives the identity of the copy.
CopyResult copyThroughTemporary(const QString& source, const QString& targetFolder, const QString& target,
                                CopyOptions options = {}, FileIdentity* placed = nullptr);

// Moves the entry `from` to `to` without replacing anything at `to` (not even a dangling
// link). Within one file system it is renamed (files and folders alike). Onto another file
// system a regular file is copied through copyThroughTemporary (ExistingTarget::Keep,
// CopyAttributes::Kept) and a symbolic link is made anew; the source is removed only once the
// copy and its name are on the disk. A folder or any other kind of entry is not moved across
// file systems (EXDEV). On any failure nothing of the move is left at `to`, the source stays
// as it was, and the result is false with errno saying why.
bool moveNoReplace(const QString& from, const QString& to);

// Tests only: how the steps of every later move in the process turn out.
struct MoveFaults {
    bool renameCrossesFileSystems = false; // the rename reports another file system (EXDEV)
    bool sourceRemovalFails = false;       // removing the source after its copy fails (EACCES)
};
// Sets the faults for every later move (all false: none); returns the ones before.
MoveFaults setMoveFaultsForTests(MoveFaults faults);

} // namespace platform
