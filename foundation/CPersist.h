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

    // Adds the text as the newest entry and drops the oldest beyond N. False, and nothing
    // stored, when it is already listed (exact, case-sensitive; the entry keeps its place),
    // when it is empty, or when it does not fit an entry (fitsRecentList): no text is ever
    // stored cut.
    bool AddItem(const QString& text);
    bool fitsRecentList(const QString& text) const { return fitsRecentList(text, m_shape); }
    // Stores the list in one write; true only when the profile reports success.
    bool Save();

    // Oldest first.
    const QStringList& entries() const { return m_entries; }
    const QString& section() const { return m_section; }
    PersistShape shape() const { return m_shape; }

    // The stored form of the entries (N * S bytes).
    QByteArray toBlob() const;
    // The entries a stored value holds: its whole slots up to the first empty one, at most N;
    // a slot whose text does not fit an entry is passed over.
    static QStringList entriesFromBlob(const QByteArray& blob, PersistShape shape);
    // Whether a list of this shape can keep the text whole: at most E - 1 UTF-16 units (and
    // no more than its slot holds), without a NUL.
    static bool fitsRecentList(const QString& text, PersistShape shape);

private:
    QString m_section;
    PersistShape m_shape;
    platform::ProfileStore m_store;
    QStringList m_entries;
};
