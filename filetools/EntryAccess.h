#pragma once
// What the list tools ask of a folder's entries before they copy or move them: the kind of
// each, and the move itself. A folder the operator may list but not enter (mode 0444) fails
// both; tests cannot make one when they run as root, so a seam here fails them instead.
#include <QString>

#include <filesystem>
#include <functional>
#include <system_error>

namespace filetools {

// The kind of an entry with links followed, without opening it (a pipe cannot block here).
// `error` is set when the entry cannot be examined (no permission, gone, a dangling link).
std::filesystem::file_status entryStatus(const std::filesystem::path& entry, std::error_code& error);

// Moves an entry to its new name without replacing anything there: a rename within one file
// system (files and folders alike), a copy that is whole on the disk before the source goes
// onto another (files and links; see platform::moveNoReplace). False when it did not happen:
// then nothing of it is at the new name and the entry is where it was.
bool moveEntry(const QString& from, const QString& to);

// Tests only: while alive, every entry for which `fails` answers true (given the entry's path)
// can neither be examined nor moved, with "permission denied", as in a folder without search
// permission.
class ScopedEntryFailures {
public:
    explicit ScopedEntryFailures(std::function<bool(const QString& entryPath)> fails);
    ~ScopedEntryFailures();
    ScopedEntryFailures(const ScopedEntryFailures&) = delete;
    ScopedEntryFailures& operator=(const ScopedEntryFailures&) = delete;

private:
    std::function<bool(const QString&)> m_previous;
};

} // namespace filetools
