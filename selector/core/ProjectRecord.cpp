#include "selector/core/ProjectRecord.h"

namespace selector {

namespace {

void putInt32(QByteArray& record, int offset, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::int32_t getInt32(const QByteArray& record, int offset)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[offset + i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// Copies the text without its terminator, at most `units - 1` units, so the field always
// keeps a NUL.
void putText(QByteArray& record, int offset, int units, const QString& text)
{
    const qsizetype count = std::min<qsizetype>(text.size(), units - 1);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text.at(i).unicode();
        record[offset + 2 * i] = static_cast<char>(unit & 0xFF);
        record[offset + 2 * i + 1] = static_cast<char>(unit >> 8);
    }
}

QString getText(const QByteArray& record, int offset, int units)
{
    QString text;
    for (int i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(record[offset + 2 * i]);
        const auto hi = static_cast<unsigned char>(record[offset + 2 * i + 1]);
        const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray usableRecord(const QByteArray& record)
{
    return record.size() == kProjectRecordSize ? record : QByteArray(kProjectRecordSize, '\0');
}

} // namespace

QByteArray encodeHeader(const ProjectHeader& header)
{
    QByteArray record(kProjectRecordSize, '\0');
    putInt32(record, 0, 1);
    putInt32(record, 4, header.vectorWidth);
    putInt32(record, 8, header.vectorHeight);
    record[12] = header.enforceAspect ? 1 : 0;
    putText(record, kHeaderFolderOffset, kHeaderFolderUnits, header.imageFolder);
    return record;
}

QByteArray encodeRow(const ImageRow& row)
{
    QByteArray record(kProjectRecordSize, '\0');
    putInt32(record, 0, 1);
    putText(record, kRowPathOffset, kRowTextUnits, row.path);
    putText(record, kRowRegionOffset, kRowTextUnits, row.regionText);
    return record;
}

ProjectHeader decodeHeader(const QByteArray& stored)
{
    const QByteArray record = usableRecord(stored);
    ProjectHeader header;
    header.vectorWidth = getInt32(record, 4);
    header.vectorHeight = getInt32(record, 8);
    header.enforceAspect = record[12] != 0;
    header.imageFolder = getText(record, kHeaderFolderOffset, kHeaderFolderUnits);
    return header;
}

ImageRow decodeRow(const QByteArray& stored)
{
    const QByteArray record = usableRecord(stored);
    return {getText(record, kRowPathOffset, kRowTextUnits), getText(record, kRowRegionOffset, kRowTextUnits)};
}

int usableVectorSide(std::int32_t stored)
{
    if (stored <= 0)
        return kDefaultVectorSide;
    return stored > kMaxVectorSide ? kMaxVectorSide : stored;
}

} // namespace selector
