/*
 * Decodes the encrypted status datagrams into a code and a text fit for the list, and reads where
 * their listener binds from the profile's StatusListener section.
 */
#include "trainer/core/StatusDatagram.h"

#include "foundation/CAESNoWnd.h"
#include "platform/Profile.h"

namespace trainer {
namespace {

const QString kListenerSection = QStringLiteral("StatusListener");

} // namespace

std::optional<StatusMessage> decodeStatusDatagram(const QByteArray& datagram, CAESNoWnd& cipher)
{
    // Empty or oversized datagrams are refused before any decryption.
    if (datagram.isEmpty() || datagram.size() > kStatusDatagramMaxSize)
        return std::nullopt;
    QByteArray plain;
    // A failed decryption or an empty plaintext gives no message.
    if (cipher.DecryptBuffer(datagram, plain) <= 0 || plain.isEmpty())
        return std::nullopt;
    StatusMessage message;
    message.end = static_cast<unsigned char>(plain[0]) == kStatusEndCode;
    QByteArray text = plain.mid(1);
    // The text stops at its first zero byte; a text without one runs to the end.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // The text comes from the network: no control character reaches the list.
    const QString decoded = QString::fromUtf8(text);
    message.text.reserve(decoded.size());
    for (QChar c : decoded) {
        const char16_t u = c.unicode();
        // C0 controls, DEL and the C1 range are dropped, tabs and line ends included.
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            continue;
        message.text.append(c);
    }
    return message;
}

QString statusListenerAddress(const platform::ProfileStore& profile)
{
    const auto stored = profile.readBinary(kListenerSection, QStringLiteral("Address"));
    const QString address = stored ? QString::fromUtf8(*stored).trimmed() : QString();
    return address.isEmpty() ? kStatusDefaultAddress : address;
}

quint16 statusListenerPort(const platform::ProfileStore& profile)
{
    const auto stored = profile.readInt(kListenerSection, QStringLiteral("Port"));
    // A stored port outside 0..65535 falls back to the default rather than wrapping.
    return stored && *stored >= 0 && *stored <= 65535 ? static_cast<quint16>(*stored) : kStatusDefaultPort;
}

} // namespace trainer
