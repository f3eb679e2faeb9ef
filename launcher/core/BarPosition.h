#pragma once
// Where the bar comes up and how its place is kept: the 44-byte window placement record
// stored as "Vorandel/ScreenPosition" in the launcher's profile, and the rule that turns the
// stored bytes and the screens into the bar's top-left corner.
#include "platform/Profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

namespace launcher {

inline constexpr const char* kProfileSection = "Vorandel";
inline constexpr const char* kScreenPositionValue = "ScreenPosition";
inline constexpr const char* kDataInMotionValue = "DataInMotion";
inline constexpr int kPlacementBytes = 44;

// The placement record of a bar whose top-left corner is `topLeft`, in the Windows field
// order, each a little-endian 32-bit integer: length 44, flags 0, show command 1 (normal),
// minimised and maximised positions (-1, -1), normal rectangle left, top, left + 90,
// top + 354.
QByteArray encodeScreenPosition(const QPoint& topLeft);
// The left and top of the normal rectangle (offsets 28 and 32) of a whole record; nothing
// for fewer than 44 bytes.
std::optional<QPoint> decodeScreenPosition(QByteArrayView record);

// The screens as the start-position rule sees them.
struct ScreenLayout {
    QRect primaryGeometry;        // the whole primary screen
    QRect primaryAvailable;       // the primary screen without its panels
    QList<QRect> availableGeometries; // every screen without its panels
};

// The bar's top-left corner: the stored record's left and top, or, without a whole record,
// centred on the primary screen (x + width / 2 - 45, y + height / 2 - 177). Then clamped so
// that the whole bar lies in the available area of the screen that holds most of it, or of
// the primary screen when it touches none (on a screen smaller than the bar, at its left and
// top edges). Safe for stored values at the integer limits.
QPoint startPosition(const std::optional<QByteArray>& stored, const ScreenLayout& screens);

// The splash logo's top-left corner on the primary screen: centred across, 4 pixels above the
// middle (x + width / 2 - 160, y + height / 2 - 124).
QPoint splashPosition(const QRect& primaryGeometry);

// The profile values of the bar. Failures are returned, never shown.
std::optional<QByteArray> readScreenPosition(const platform::ProfileStore& profile);
bool storeScreenPosition(platform::ProfileStore& profile, const QPoint& topLeft);
// "DataInMotion": one byte 0, written when the bar is made; no program reads it.
bool writeDataInMotion(platform::ProfileStore& profile);

} // namespace launcher
