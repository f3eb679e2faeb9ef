/*
 * Gives the list tools an entry's kind and its move, each passing first through a process-wide
 * test predicate that, when set, fails the call as "permission denied" before the file system is
 * touched.
 */
#include "filetools/EntryAccess.h"

#include "platform/FileCopy.h"

#include <QFile>

#include <cerrno>

namespace filetools {

namespace {
// The test seam; empty in a real run.
std::function<bool(const QString&)> g_failsForTests;

// An empty std::function converts to false, so in a real run the predicate is never called.
bool failsForTests(const QString& entryPath) { return g_failsForTests && g_failsForTests(entryPath); }
} // namespace

std::filesystem::file_status entryStatus(const std::filesystem::path& entry, std::error_code& error)
{
    if (failsForTests(QFile::decodeName(QByteArray::fromStdString(entry.string())))) {
        // The same shape the file system gives for a refused look: type none, with the error set.
        error = std::make_error_code(std::errc::permission_denied);
        return std::filesystem::file_status(std::filesystem::file_type::none);
    }
    return std::filesystem::status(entry, error);
}

bool moveEntry(const QString& from, const QString& to)
{
    if (failsForTests(from)) {
        // Callers that read errno after a false return see permission denied, as from a real
        // refusal.
        errno = EACCES;
        return false;
    }
    return platform::moveNoReplace(from, to);
}

ScopedEntryFailures::ScopedEntryFailures(std::function<bool(const QString& entryPath)> fails)
    : m_previous(std::move(g_failsForTests))
{
    g_failsForTests = std::move(fails);
}

ScopedEntryFailures::~ScopedEntryFailures() { g_failsForTests = std::move(m_previous); }

} // namespace filetools
