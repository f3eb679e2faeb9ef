#include "monitor/core/DatagramTargets.h"

#include "foundation/CAESNoWnd.h"
#include "platform/Profile.h"
#include "platform/Udp.h"

namespace monitor {
namespace {

// The value as text; empty when missing.
QString textOf(const platform::ProfileStore& profile, const QString& value)
{
    const auto stored = profile.readBinary(kTargetsSection, value);
    return stored ? QString::fromUtf8(*stored).trimmed() : QString();
}

std::optional<quint16> portOf(const platform::ProfileStore& profile, const QString& value, quint16 fallback)
{
    const QString text = textOf(profile, value);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

std::optional<DatagramTargets> readDatagramTargets(const platform::ProfileStore& profile)
{
    // Settings that cannot be read (a pipe in the profile's place) must not turn into
    // broadcasting: they count as not valid, so nothing is sent.
    if (profile.isDamaged())
        return std::nullopt;
    DatagramTargets targets;
    const QString address = textOf(profile, QStringLiteral("Address"));
    if (!address.isEmpty()) {
        if (!platform::UdpSocket::isIPv4Address(address))
            return std::nullopt;
        targets.address = address;
    }
    const auto detectionPort = portOf(profile, QStringLiteral("DetectionPort"), kDefaultDetectionPort);
    const auto imagePort = portOf(profile, QStringLiteral("ImagePort"), kDefaultImagePort);
    if (!detectionPort || !imagePort)
        return std::nullopt;
    targets.detectionPort = *detectionPort;
    targets.imagePort = *imagePort;
    targets.keyText = cipherKey(CipherKeyKind::Default);
    return targets;
}

QString datagramSettingsInvalidText() { return QStringLiteral("No can do! Datagram settings are not valid."); }

} // namespace monitor
