#pragma once
// The selector's project record: 2050 plain bytes, little-endian, UTF-16LE texts in
// zero-filled fields. Slot 0 is the header, slots 1..n the rows of the image list.
#include "selector/core/ImageRow.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace selector {

inline constexpr int kProjectRecordSize = 2050;
// Field places and capacities in UTF-16 units; one unit of each field is its NUL.
inline constexpr int kHeaderFolderOffset = 14;
inline constexpr int kHeaderFolderUnits = 1018;
inline constexpr int kRowPathOffset = 14;
inline constexpr int kRowRegionOffset = 1032;
inline constexpr int kRowTextUnits = 509;
// The longest texts a project can hold.
inline constexpr int kMaxProjectFolderLength = kHeaderFolderUnits - 1; // 1017
inline constexpr int kMaxProjectRowTextLength = kRowTextUnits - 1;     // 508

struct ProjectHeader {
    std::int32_t vectorWidth = 0;
    std::int32_t vectorHeight = 0;
    bool enforceAspect = false;
    QString imageFolder;
    friend bool operator==(const ProjectHeader&, const ProjectHeader&) = default;
};

// Texts longer than the fields are cut to them here; callers refuse such texts first.
QByteArray encodeHeader(const ProjectHeader& header);
QByteArray encodeRow(const ImageRow& row);
// Records of another size decode as all zero. A field without a NUL is read to its width.
ProjectHeader decodeHeader(const QByteArray& record);
ImageRow decodeRow(const QByteArray& record);

// A stored vector side as it is used: 0 or less gives 24, above 999 gives 999.
inline constexpr int kDefaultVectorSide = 24;
inline constexpr int kMaxVectorSide = 999;
int usableVectorSide(std::int32_t stored);

} // namespace selector
