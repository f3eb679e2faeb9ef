#pragma once
// The recent-items list of one combo box, kept in the program's profile as the binary value
// "<section>/Data": N slots of S bytes, slot k holding entry k (oldest first) as UTF-16LE
// followed by zero bytes; slots after the last entry are zero.
#include "platform/Profile.h"

#include <QString>
#include <QStringList>

// N entries, S bytes per slot, E UTF-16 units per entry (text plus its NUL).
struct PersistShape {
    int count;
    int slotBytes;
    int entryUnits;
};

namespace PersistShapes {
inline constexpr PersistShape Trainer{10, 512, 128};
inline constexpr PersistShape Nimbrel{8, 512, 128};
// Oskarda, Pelvane, Confidence, Stillara and Tolvane.
inline constexpr PersistShape Standard{8, 2048, 512};
} // namespace PersistShapes

class CPersist {
public:
    // Loads the list from the running program's profile.
    CPersist(const QString& section, PersistShape shape);
    // Loads the list from the given profile.
    CPersist(const QString& section, PersistShape shape, const platform::ProfileStore& store);

    // Adds the text, cut to E - 1 units, as the newest entry and drops the oldest beyond N.
    // False when it is already listed (exact, case-sensitive; the entry keeps its place) or
    // when there is nothing to store (an empty text).
    bool AddItem(const QString& text);
    // Stores the list in one write; true only when the profile reports success.
    bool Save();

    // Oldest first.
    const QStringList& entries() const { return m_entries; }
    const QString& section() const { return m_section; }
    PersistShape shape() const { return m_shape; }

    // The stored form of the entries (N * S bytes).
    QByteArray toBlob() const;
    // The entries a stored value holds: its whole slots up to the first empty one, at most N.
    static QStringList entriesFromBlob(const QByteArray& blob, PersistShape shape);
    // The text as an entry keeps it: up to its first NUL, at most E - 1 units, never ending
    // in half a surrogate pair.
    static QString cutToEntry(const QString& text, PersistShape shape);

private:
    QString m_section;
    PersistShape m_shape;
    platform::ProfileStore m_store;
    QStringList m_entries;
};
