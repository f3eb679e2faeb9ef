#pragma once
// Where a camera's datagrams go and the key they are encrypted with. Read once at start from
// the Monitor's profile and handed to every camera; the program never writes these values.
#include <QString>

#include <optional>

namespace platform {
class ProfileStore;
}

namespace monitor {

inline const QString kTargetsSection = QStringLiteral("Datagrams");
inline const QString kDefaultTargetAddress = QStringLiteral("255.255.255.255");
inline constexpr quint16 kDefaultDetectionPort = 12157;
inline constexpr quint16 kDefaultImagePort = 12158;

struct DatagramTargets {
    QString address = kDefaultTargetAddress; // a dotted IPv4 address, broadcast or unicast
    quint16 detectionPort = kDefaultDetectionPort;
    quint16 imagePort = kDefaultImagePort;
    QString keyText; // the cipher key text of the detections and the snapshot headers

    bool operator==(const DatagramTargets&) const = default;
};

// "Datagrams/Address", "Datagrams/DetectionPort" and "Datagrams/ImagePort" of the profile,
// each defaulting when missing or empty, and the suite's default cipher key. Nothing when a
// value is present but not valid (an address that is not dotted IPv4, a port outside
// 1..65535): the cameras then send nothing, rather than fall back to broadcasting.
std::optional<DatagramTargets> readDatagramTargets(const platform::ProfileStore& profile);

QString datagramSettingsInvalidText();

} // namespace monitor
