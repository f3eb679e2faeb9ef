#pragma once
// Everything the monitor knows about one camera: the 1718-byte record of the camera file,
// kept as its raw bytes so that reserved bytes and the image-capture flag survive every store
// untouched. Little-endian numbers, UTF-16LE texts terminated inside their fields.
#include <QString>

#include <array>
#include <cstdint>

namespace monitor {

class CameraRecord {
public:
    static constexpr int kSize = 1718;
    using Bytes = std::array<std::uint8_t, kSize>;

    // Offsets and widths of the named fields; every other byte is reserved.
    struct Layout {
        static constexpr int kName = 4, kNameUnits = 32;
        static constexpr int kRoiColour = 384;
        static constexpr int kCameraNumber = 410;
        static constexpr int kConnection = 414, kConnectionUnits = 64;
        static constexpr int kImageCapture = 543;
        static constexpr int kRecordingFolder = 1056, kRecordingFolderUnits = 128;
        static constexpr int kUdp = 1312;
        static constexpr int kStoredMark = 1319;
        static constexpr int kRecording = 1320;
        static constexpr int kCascade = 1322, kCascadeUnits = 64;
        static constexpr int kScaleFactor = 1450;
        static constexpr int kMinNeighbours = 1458;
    };

    // The blank record: 1718 zero bytes.
    CameraRecord() = default;
    explicit CameraRecord(const Bytes& bytes) : m_bytes(bytes) {}

    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }

    // Texts read up to their first NUL, at most their width less one unit; a longer text given
    // to a setter is cut there (never inside a surrogate pair).
    QString cameraName() const;
    void setCameraName(const QString& name);
    QString connectionString() const;
    void setConnectionString(const QString& connection);
    QString cascadePath() const;
    void setCascadePath(const QString& path);
    QString recordingFolder() const;
    void setRecordingFolder(const QString& folder);

    // 0 white, any other value black.
    std::int32_t roiColour() const;
    void setRoiColour(std::int32_t colour);
    // Chooses the pane and numbers the datagrams and recordings (0..3 when stored by the dialog).
    std::int32_t cameraNumber() const;
    void setCameraNumber(std::int32_t number);
    double scaleFactor() const;
    void setScaleFactor(double factor);
    std::int32_t minNeighbours() const;
    void setMinNeighbours(std::int32_t neighbours);

    // The flag bytes: set when non-zero; setters store 1 or 0.
    bool imageCapture() const { return m_bytes[Layout::kImageCapture] != 0; }
    void setImageCapture(bool on) { m_bytes[Layout::kImageCapture] = on ? 1 : 0; }
    bool udp() const { return m_bytes[Layout::kUdp] != 0; }
    void setUdp(bool on) { m_bytes[Layout::kUdp] = on ? 1 : 0; }
    bool recording() const { return m_bytes[Layout::kRecording] != 0; }
    void setRecording(bool on) { m_bytes[Layout::kRecording] = on ? 1 : 0; }
    std::uint8_t storedMark() const { return m_bytes[Layout::kStoredMark]; }
    void setStoredMark(std::uint8_t mark) { m_bytes[Layout::kStoredMark] = mark; }

    bool operator==(const CameraRecord&) const = default;

private:
    Bytes m_bytes{};
};

} // namespace monitor
