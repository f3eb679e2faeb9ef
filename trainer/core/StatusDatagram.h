#pragma once
// The status messages that senders outside the suite post to the trainer on UDP: AES-128
// (ECB, PKCS#7) of a code byte and a text ended by a zero byte, at most 1024 bytes.
#include <QByteArray>
#include <QString>
#include <optional>

class CAESNoWnd;

namespace platform {
class ProfileStore;
}

namespace trainer {

inline constexpr int kStatusDatagramMaxSize = 1024;
inline constexpr unsigned char kStatusEndCode = 0x65; // "e": the listener ends
inline constexpr quint16 kStatusDefaultPort = 12163;
inline const QString kStatusDefaultAddress = QStringLiteral("0.0.0.0");
inline const QString kTerminatingLine = QStringLiteral("Terminating Training Thread");

struct StatusMessage {
    QString text; // UTF-8, invalid bytes as U+FFFD, control characters removed
    bool end = false;
};

// What one received datagram says: nothing for one that is too long or does not decrypt.
std::optional<StatusMessage> decodeStatusDatagram(const QByteArray& datagram, CAESNoWnd& cipher);

// Where the listener binds, from the trainer's profile: "StatusListener/Address" (its text,
// trimmed; the default every IPv4 address when missing or empty) and "StatusListener/Port"
// (the default when missing, not a whole number or outside 0..65535).
QString statusListenerAddress(const platform::ProfileStore& profile);
quint16 statusListenerPort(const platform::ProfileStore& profile);

} // namespace trainer
