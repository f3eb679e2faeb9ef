/*
 * Reads and writes the named fields of the fixed-size camera record. Each reader views the whole
 * byte array and reads the field at its offset from the record's start. Each writer fills a zeroed
 * scratch buffer of exactly the field's width and copies it over the field, so neighbouring fields
 * and reserved bytes keep their values. Texts take two bytes per unit.
 */
#include "monitor/core/CameraRecord.h"

#include "foundation/RecordFields.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

namespace monitor {
namespace {

using Layout = CameraRecord::Layout;

QByteArrayView viewOf(const CameraRecord::Bytes& bytes)
{
    // Always the full 1718 bytes, so the foundation readers take offsets counted from the record's
    // start.
    return QByteArrayView(reinterpret_cast<const char*>(bytes.data()), CameraRecord::kSize);
}

// Fields are packed in a scratch buffer of the field's own size and copied in, so nothing
// around a field is ever touched.
void copyField(CameraRecord::Bytes& bytes, int offset, const QByteArray& field)
{
    std::copy(field.cbegin(), field.cend(), bytes.begin() + offset);
}

void putText(CameraRecord::Bytes& bytes, int offset, int units, const QString& text)
{
    // Example: the name has 32 units, so the scratch buffer is 64 zero bytes copied to offsets
    // 4..67. Units the text does not fill stay zero, so a shorter name leaves nothing of the old
    // one behind.
    QByteArray field(2 * units, '\0');
    foundation::putText(field, 0, units, text);
    copyField(bytes, offset, field);
}

// Up to the first NUL, at most the field's width less one unit, never ending in half a pair.
QString getText(const CameraRecord::Bytes& bytes, int offset, int units)
{
    // Example: with the 32-unit name field, cutText receives 31, so at most 31 units come back.
    return foundation::cutText(foundation::getText(viewOf(bytes), offset, units), units - 1);
}

void putInt32(CameraRecord::Bytes& bytes, int offset, std::int32_t value)
{
    // Example: the ROI colour at 384 covers bytes 384..387 only.
    QByteArray field(4, '\0');
    foundation::putInt32(field, 0, value);
    copyField(bytes, offset, field);
}

} // namespace

QString CameraRecord::cameraName() const { return getText(m_bytes, Layout::kName, Layout::kNameUnits); }
void CameraRecord::setCameraName(const QString& name) { putText(m_bytes, Layout::kName, Layout::kNameUnits, name); }

QString CameraRecord::connectionString() const
{
    return getText(m_bytes, Layout::kConnection, Layout::kConnectionUnits);
}
void CameraRecord::setConnectionString(const QString& connection)
{
    putText(m_bytes, Layout::kConnection, Layout::kConnectionUnits, connection);
}

QString CameraRecord::cascadePath() const
{
    return getText(m_bytes, Layout::kCascade, Layout::kCascadeUnits);
}
void CameraRecord::setCascadePath(const QString& path) { putText(m_bytes, Layout::kCascade, Layout::kCascadeUnits, path); }

QString CameraRecord::recordingFolder() const
{
    return getText(m_bytes, Layout::kRecordingFolder, Layout::kRecordingFolderUnits);
}
void CameraRecord::setRecordingFolder(const QString& folder)
{
    putText(m_bytes, Layout::kRecordingFolder, Layout::kRecordingFolderUnits, folder);
}

std::int32_t CameraRecord::roiColour() const { return foundation::getInt32(viewOf(m_bytes), Layout::kRoiColour); }
void CameraRecord::setRoiColour(std::int32_t colour) { putInt32(m_bytes, Layout::kRoiColour, colour); }

// Bytes 410..413, just before the connection string at 414.
std::int32_t CameraRecord::cameraNumber() const { return foundation::getInt32(viewOf(m_bytes), Layout::kCameraNumber); }
void CameraRecord::setCameraNumber(std::int32_t number) { putInt32(m_bytes, Layout::kCameraNumber, number); }

double CameraRecord::scaleFactor() const { return foundation::getDouble(viewOf(m_bytes), Layout::kScaleFactor); }
void CameraRecord::setScaleFactor(double factor)
{
    // Eight bytes at 1450 cover 1450..1457 and end where minNeighbours begins at 1458.
    QByteArray field(8, '\0');
    foundation::putDouble(field, 0, factor);
    copyField(m_bytes, Layout::kScaleFactor, field);
}

std::int32_t CameraRecord::minNeighbours() const
{
    return foundation::getInt32(viewOf(m_bytes), Layout::kMinNeighbours);
}
void CameraRecord::setMinNeighbours(std::int32_t neighbours) { putInt32(m_bytes, Layout::kMinNeighbours, neighbours); }

} // namespace monitor
