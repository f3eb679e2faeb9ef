/*
 * Reads and writes little-endian integers, doubles and fixed-width UTF-16LE text at byte offsets
 * in a record. Each call first uses fieldFits to check that the field lies inside the record.
 */
#include "foundation/RecordFields.h"

#include <QtEndian>

#include <bit>

namespace foundation {

bool fieldFits(QByteArrayView record, qsizetype offset, qsizetype bytes)
{
    // Written as bytes <= size - offset so that no sum can overflow. Example: size 10, offset 8
    // and 4 bytes give 4 <= 2, which is refused.
    return offset >= 0 && bytes >= 0 && offset <= record.size() && bytes <= record.size() - offset;
}

bool putInt32(QByteArray& record, qsizetype offset, std::int32_t value)
{
    if (!fieldFits(record, offset, 4))
        return false;
    qToLittleEndian<std::int32_t>(value, record.data() + offset);
    return true;
}

bool putDouble(QByteArray& record, qsizetype offset, double value)
{
    if (!fieldFits(record, offset, 8))
        return false;
    // The double's bits travel as a 64-bit integer, so the record needs no alignment and the bytes
    // stay little-endian on any host.
    qToLittleEndian<std::uint64_t>(std::bit_cast<std::uint64_t>(value), record.data() + offset);
    return true;
}

std::int32_t getInt32(QByteArrayView record, qsizetype offset)
{
    return fieldFits(record, offset, 4) ? qFromLittleEndian<std::int32_t>(record.data() + offset) : 0;
}

double getDouble(QByteArrayView record, qsizetype offset)
{
    if (!fieldFits(record, offset, 8))
        return 0.0;
    return std::bit_cast<double>(qFromLittleEndian<std::uint64_t>(record.data() + offset));
}

QString cutText(const QString& text, qsizetype units)
{
    if (units < 0)
        units = 0;
    if (text.size() <= units)
        return text;
    // Cutting between the halves of a pair would leave a lone high surrogate: drop it too.
    if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate())
        --units;
    // Example: units 3 on "ab" followed by a surrogate pair would part the pair at 2 and 3, so
    // units drops to 2 and the result is "ab".
    return text.left(units);
}

bool putText(QByteArray& record, qsizetype offset, qsizetype units, const QString& text, TextEnd end)
{
    if (units < 0 || !fieldFits(record, offset, 2 * units))
        return false;
    char* field = record.data() + offset;
    // Clearing first means a shorter text leaves no bytes of an earlier one behind.
    std::fill(field, field + 2 * units, '\0');
    // With Nul and units 0 the limit is -1, which cutText raises to 0.
    const QString fitting = cutText(text, end == TextEnd::Nul ? units - 1 : units);
    for (qsizetype i = 0; i < fitting.size(); ++i)
        qToLittleEndian<quint16>(fitting.at(i).unicode(), field + 2 * i);
    return true;
}

QString getText(QByteArrayView record, qsizetype offset, qsizetype units)
{
    if (units < 0 || !fieldFits(record, offset, 2 * units))
        return {};
    QString text;
    for (qsizetype i = 0; i < units; ++i) {
        const auto unit = qFromLittleEndian<quint16>(record.data() + offset + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace foundation
