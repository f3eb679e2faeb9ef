/*
 * Packs and unpacks the 44-byte placement record as eleven little-endian 32-bit fields and works
 * out where the bar starts. startPosition takes the stored corner or a centred one, picks the
 * available screen area that shares the most pixels with the bar, and clamps into it. All position
 * arithmetic runs in 64 bits and is narrowed by saturation only at the end. The last three
 * functions read and write the bar's profile values through ProfileStore.
 */
#include "launcher/core/BarPosition.h"

#include "foundation/RecordFields.h"
#include "launcher/core/LauncherItems.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace launcher {

namespace {

// Byte offsets of fields 7 and 8, normal-rectangle left and top (7 × 4 = 28, 8 × 4 = 32).
constexpr qsizetype kLeftOffset = 28;
constexpr qsizetype kTopOffset = 32;

// Saturates instead of wrapping: INT_MAX + 90 becomes INT_MAX.
std::int32_t toInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The area the bar at `topLeft` shares with `area`, in pixels (64-bit: no overflow).
std::int64_t overlap(std::int64_t left, std::int64_t top, const QRect& area)
{
    const std::int64_t x0 = std::max<std::int64_t>(left, area.x());
    const std::int64_t y0 = std::max<std::int64_t>(top, area.y());
    // Right and bottom edges are exclusive, so a bar that only touches a screen's edge shares 0
    // pixels with it.
    const std::int64_t x1 = std::min<std::int64_t>(left + kBarWidth, std::int64_t(area.x()) + area.width());
    const std::int64_t y1 = std::min<std::int64_t>(top + kBarHeight, std::int64_t(area.y()) + area.height());
    if (x1 <= x0 || y1 <= y0)
        return 0;
    // Bar at (1900, 300) on two 1920-wide screens side by side: 20 × 354 with the first, 70 × 354
    // with the second.
    return (x1 - x0) * (y1 - y0);
}

// Moves one coordinate so that [value, value + size) lies in [low, low + extent); when it
// cannot, the bar's start sits at the area's start.
std::int64_t clampInto(std::int64_t value, std::int64_t size, std::int64_t low, std::int64_t extent)
{
    // A 90-wide bar on an 80-wide screen gives high = 0 + 80 − 90 = −10, below low, so the bar
    // starts at 0.
    const std::int64_t high = low + extent - size;
    if (high < low)
        return low;
    // 5000 on a screen 1920 wide with the 90-wide bar gives high = 1830, so the result is 1830.
    return std::clamp(value, low, high);
}

} // namespace

QByteArray encodeScreenPosition(const QPoint& topLeft)
{
    // 11 fields of 4 bytes fill all 44 bytes.
    QByteArray record(kPlacementBytes, '\0');
    const std::int32_t left = topLeft.x();
    const std::int32_t top = topLeft.y();
    // Right and bottom are summed in 64 bits and saturated, so a left of INT_MAX stores a right of
    // INT_MAX.
    const std::int32_t fields[] = {kPlacementBytes, 0, 1, -1, -1, -1, -1,
                                   left, top, toInt32(std::int64_t(left) + kBarWidth),
                                   toInt32(std::int64_t(top) + kBarHeight)};
    qsizetype offset = 0;
    for (std::int32_t field : fields) {
        foundation::putInt32(record, offset, field);
        offset += 4;
    }
    return record;
}

std::optional<QPoint> decodeScreenPosition(QByteArrayView record)
{
    // Longer records are accepted; only bytes 28 to 35 are read.
    if (record.size() < kPlacementBytes)
        return std::nullopt;
    return QPoint(foundation::getInt32(record, kLeftOffset), foundation::getInt32(record, kTopOffset));
}

QPoint startPosition(const std::optional<QByteArray>& stored, const ScreenLayout& screens)
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    // A stored value shorter than 44 bytes is treated like no value and gets centred.
    const std::optional<QPoint> kept = stored ? decodeScreenPosition(*stored) : std::nullopt;
    if (kept) {
        left = kept->x();
        top = kept->y();
    } else {
        const QRect& primary = screens.primaryGeometry;
        // On 0,0 1920×1080: 960 − 45 = 915 and 540 − 177 = 363.
        left = std::int64_t(primary.x()) + primary.width() / 2 - kBarWidth / 2;
        top = std::int64_t(primary.y()) + primary.height() / 2 - kBarHeight / 2;
    }

    // Only a strictly larger share replaces the current area, so on a tie the earlier screen in
    // the list wins. A bar touching no screen stays with the primary available area.
    QRect area = screens.primaryAvailable;
    std::int64_t best = 0;
    for (const QRect& available : screens.availableGeometries) {
        const std::int64_t shared = overlap(left, top, available);
        if (shared > best) {
            best = shared;
            area = available;
        }
    }
    // An empty available area falls back to the whole primary screen.
    if (area.isEmpty())
        area = screens.primaryGeometry;
    if (area.isEmpty())
        return QPoint(toInt32(left), toInt32(top));
    return QPoint(toInt32(clampInto(left, kBarWidth, area.x(), area.width())),
                  toInt32(clampInto(top, kBarHeight, area.y(), area.height())));
}

QPoint splashPosition(const QRect& primaryGeometry)
{
    // On 1920×1080 this gives (800, 416).
    return QPoint(primaryGeometry.x() + primaryGeometry.width() / 2 - 160,
                  primaryGeometry.y() + primaryGeometry.height() / 2 - 124);
}

std::optional<QByteArray> readScreenPosition(const platform::ProfileStore& profile)
{
    return profile.readBinary(kProfileSection, kScreenPositionValue);
}

bool storeScreenPosition(platform::ProfileStore& profile, const QPoint& topLeft)
{
    return profile.writeBinary(kProfileSection, kScreenPositionValue, encodeScreenPosition(topLeft));
}

bool writeDataInMotion(platform::ProfileStore& profile)
{
    // A single zero byte.
    return profile.writeBinary(kProfileSection, kDataInMotionValue, QByteArray(1, '\0'));
}

} // namespace launcher
