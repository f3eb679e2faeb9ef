#include "foundation/CPersist.h"

#include <algorithm>

namespace {

const QString kValue = QStringLiteral("Data");

// Units an entry may hold: E - 1 for the NUL, and never more than its slot.
qsizetype maxUnits(PersistShape shape)
{
    return std::max(0, std::min(shape.entryUnits - 1, shape.slotBytes / 2));
}

QString cutUnits(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    // Cutting between the halves of a pair would leave a lone high surrogate: drop it too.
    if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate())
        --units;
    return text.left(units);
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
    return cutUnits(nul < 0 ? text : text.left(nul), maxUnits(shape));
}

QStringList CPersist::entriesFromBlob(const QByteArray& blob, PersistShape shape)
{
    QStringList entries;
    if (!validShape(shape))
        return entries;
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.constData());
    const qsizetype unitsInSlot = shape.slotBytes / 2;
    for (qsizetype k = 0; k < shape.count && (k + 1) * shape.slotBytes <= blob.size(); ++k) {
        const unsigned char* slot = bytes + k * shape.slotBytes;
        QString text;
        // Bounded by the slot even when a stored slot lacks its NUL.
        for (qsizetype u = 0; u < unitsInSlot; ++u) {
            const char16_t unit = char16_t(slot[2 * u] | (slot[2 * u + 1] << 8));
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        if (text.isEmpty())
            break;
        entries.append(cutUnits(text, maxUnits(shape)));
    }
    return entries;
}

QByteArray CPersist::toBlob() const
{
    if (!validShape(m_shape))
        return {};
    QByteArray blob(qsizetype(m_shape.count) * m_shape.slotBytes, '\0');
    for (qsizetype k = 0; k < m_entries.size() && k < m_shape.count; ++k) {
        char* slot = blob.data() + k * m_shape.slotBytes;
        const QString& text = m_entries.at(k);
        for (qsizetype u = 0; u < text.size() && u < maxUnits(m_shape); ++u) {
            const char16_t unit = text.at(u).unicode();
            slot[2 * u] = char(unit & 0xff);
            slot[2 * u + 1] = char(unit >> 8);
        }
    }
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
