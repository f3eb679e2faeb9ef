#pragma once
// A receiver of the monitor's datagrams for tests only (no receiver ships with the suite):
// two sockets on 127.0.0.1 with ports of the system's choosing, decrypting detections and
// snapshot headers and putting snapshot pieces back together.
#include "foundation/CAESNoWnd.h"
#include "monitor/core/DatagramTargets.h"
#include "platform/Udp.h"
#include "platform/testing/Wait.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <chrono>
#include <optional>

namespace monitor_testing {

class TestReceiver {
public:
    explicit TestReceiver(const QString& keyText = cipherKey(CipherKeyKind::Default)) : m_cipher(keyText), m_key(keyText)
    {
        m_bound = m_detections.bind(QStringLiteral("127.0.0.1"), 0) && m_images.bind(QStringLiteral("127.0.0.1"), 0);
    }

    bool bound() const { return m_bound; }
    // Targets that aim at this receiver.
    monitor::DatagramTargets targets() const
    {
        monitor::DatagramTargets t;
        t.address = QStringLiteral("127.0.0.1");
        t.detectionPort = m_detections.localPort();
        t.imagePort = m_images.localPort();
        t.keyText = m_key;
        return t;
    }

    // The next datagram of either port as it came, or nothing within the time (stretched by
    // the tests' time scale, as every wait is).
    std::optional<QByteArray> nextDetection(std::chrono::milliseconds limit = kDatagramWait)
    {
        return next(m_detections, limit);
    }
    std::optional<QByteArray> nextImageDatagram(std::chrono::milliseconds limit = kDatagramWait)
    {
        return next(m_images, limit);
    }

    // 96 plain bytes of an encrypted datagram, or nothing when it does not decrypt.
    std::optional<QByteArray> decrypt(const QByteArray& wire)
    {
        QByteArray plain;
        if (m_cipher.DecryptBuffer(wire, plain) != 96)
            return std::nullopt;
        return plain;
    }

    struct Snapshot {
        QByteArray header; // decrypted
        QList<QByteArray> pieces;
        QByteArray png;
    };
    // A header and as many pieces as it announces.
    std::optional<Snapshot> nextSnapshot(std::chrono::milliseconds limit = kDatagramWait)
    {
        const auto header = nextImageDatagram(limit);
        if (!header)
            return std::nullopt;
        Snapshot snapshot;
        const auto plain = decrypt(*header);
        if (!plain)
            return std::nullopt;
        snapshot.header = *plain;
        const qint32 size = qFromLittleEndian<qint32>(plain->constData() + 84);
        while (snapshot.png.size() < size) {
            const auto piece = nextImageDatagram(limit);
            if (!piece)
                return std::nullopt;
            snapshot.pieces.append(*piece);
            snapshot.png += *piece;
        }
        return snapshot;
    }

private:
    static constexpr std::chrono::milliseconds kDatagramWait{2000};

    static std::optional<QByteArray> next(platform::UdpSocket& socket, std::chrono::milliseconds limit)
    {
        const auto datagram = socket.receive(platform::testing::scaledMs(limit));
        if (!datagram || datagram->truncated)
            return std::nullopt;
        return datagram->data;
    }

    platform::UdpSocket m_detections;
    platform::UdpSocket m_images;
    CAESNoWnd m_cipher;
    QString m_key;
    bool m_bound = false;
};

} // namespace monitor_testing
