#include "trainer/core/StatusDatagram.h"

#include "foundation/CAESNoWnd.h"

namespace trainer {

std::optional<StatusMessage> decodeStatusDatagram(const QByteArray& datagram, CAESNoWnd& cipher)
{
    if (datagram.isEmpty() || datagram.size() > kStatusDatagramMaxSize)
        return std::nullopt;
    QByteArray plain;
    if (cipher.DecryptBuffer(datagram, plain) <= 0 || plain.isEmpty())
        return std::nullopt;
    StatusMessage message;
    message.end = static_cast<unsigned char>(plain[0]) == kStatusEndCode;
    QByteArray text = plain.mid(1);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // The text comes from the network: no control character reaches the list.
    const QString decoded = QString::fromUtf8(text);
    message.text.reserve(decoded.size());
    for (QChar c : decoded) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            continue;
        message.text.append(c);
    }
    return message;
}

} // namespace trainer
