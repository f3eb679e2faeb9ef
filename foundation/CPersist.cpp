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

QString CPersist::cutToEntry(const QString& text, PersistShape shape)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return foundation::cutText(nul < 0 ? text : text.left(nul), maxUnits(shape));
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
        entries.append(foundation::cutText(text, maxUnits(shape)));
    }
    return entries;
}

QByteArray CPersist::toBlob() const
{
    if (!validShape(m_shape))
        return {};
    QByteArray blob(qsizetype(m_shape.count) * m_shape.slotBytes, '\0');
    for (qsizetype k = 0; k < m_entries.size() && k < m_shape.count; ++k)
        foundation::putText(blob, k * m_shape.slotBytes, m_shape.slotBytes / 2,
                            foundation::cutText(m_entries.at(k), maxUnits(m_shape)), foundation::TextEnd::Full);
    return blob;
}

bool CPersist::AddItem(const QString& text)
{
    const QString entry = cutToEntry(text, m_shape);
    if (entry.isEmpty() || m_entries.contains(entry, Qt::CaseSensitive))
        return false;
    m_entries.append(entry);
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
