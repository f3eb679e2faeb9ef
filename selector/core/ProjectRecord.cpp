/*
 * Encodes and decodes the 2050-byte project records with the foundation field helpers. A header
 * holds a leading 1, the vector width and height at bytes 4 and 8, the aspect flag at byte 12 and
 * the folder text from byte 14. A row holds a leading 1 and its two texts.
 */
#include "selector/core/ProjectRecord.h"

#include "foundation/RecordFields.h"

namespace selector {

using foundation::getInt32;
using foundation::getText;
using foundation::putInt32;
using foundation::putText;

namespace {

QByteArray usableRecord(const QByteArray& record)
{
    // A record of the wrong size is read as a zero-filled one, so the fixed offsets below always
    // lie inside the buffer.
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
    // Example: 0 or -5 gives 24, 1200 gives 999, and 64 stays 64.
    if (stored <= 0)
        return kDefaultVectorSide;
    return stored > kMaxVectorSide ? kMaxVectorSide : stored;
}

} // namespace selector
