#include "foundation/CPersist.h"

#include "foundation/RecordFields.h"

#include <algorithm>

namespace {

const QString kValue = QStringLiteral("Data");

// Units an entry may hold: E - 1 for the NUL, and never more than its slot.
qsizetype maxUnits(PersistShape shape)
{
    return std::max(0, std::min(shape.entryUnits - 1, shape.slotBytes / 2));
}

bool validShape(PersistShape shape)
{
    return shape.count > 0 && shape.slotBytes > 0 && shape.entryUnits > 0;
}

} // namespace

CPersist::CPersist(const QString& section, PersistShape shape)
    : CPersist(section, shape, platform::ProfileStore())
{
}

CPersist::CPersist(const QString& section, PersistShape shape, const platform::ProfileStore& store)
    : m_section(section), m_shape(shape), m_store(store)
{
    if (const auto blob = m_store.readBinary(m_section, kValue))
        m_entries = entriesFromBlob(*blob, m_shape);
}

bool CPersist::fitsRecentList(const QString& text, PersistShape shape)
{
    return !text.contains(QChar(u'\0')) && text.size() <= maxUnits(shape);
}

QStringList CPersist::entriesFromBlob(const QByteArray& blob, PersistShape shape)
{
    QStringList entries;
    if (!validShape(shape))
        return entries;
    const qsizetype unitsInSlot = shape.slotBytes / 2;
    for (qsizetype k = 0; k < shape.count && (k + 1) * shape.slotBytes <= blob.size(); ++k) {
        // Bounded by the slot even when a stored slot lacks its NUL.
        const QString text = foundation::getText(blob, k * shape.slotBytes, unitsInSlot);
        if (text.isEmpty())
            break;
        // A slot holding more than an entry may (damage, another writer) is passed over:
        // a cut text would name something else.
        if (fitsRecentList(text, shape))
            entries.append(text);
    }
    return entries;
}

QByteArray CPersist::toBlob() const
{
    if (!validShape(m_shape))
        return {};
    QByteArray blob(qsizetype(m_shape.count) * m_shape.slotBytes, '\0');
    for (qsizetype k = 0; k < m_entries.size() && k < m_shape.count; ++k)
        foundation::putText(blob, k * m_shape.slotBytes, m_shape.slotBytes / 2, m_entries.at(k),
                            foundation::TextEnd::Full);
    return blob;
}

bool CPersist::AddItem(const QString& text)
{
    // A text that does not fit is not stored at all: cut, it would come back as a path or
    // name that does not exist.
    if (text.isEmpty() || !fitsRecentList(text, m_shape) || m_entries.contains(text, Qt::CaseSensitive))
        return false;
    m_entries.append(text);
    while (m_entries.size() > std::max(m_shape.count, 0))
        m_entries.removeFirst();
    return true;
}

bool CPersist::Save()
{
    if (!validShape(m_shape))
        return false;
    return m_store.writeBinary(m_section, kValue, toBlob());
}
