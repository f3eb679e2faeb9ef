#include "trainer/ui/StatusListener.h"

#include "platform/Profile.h"
#include "platform/Udp.h"
#include "trainer/core/StatusDatagram.h"

#include <QHostAddress>
#include <cstdio>

CStatusListener::CStatusListener(QObject* parent) : QObject(parent), m_cipher(CipherKeyKind::UdpStatus)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &CStatusListener::onReadyRead);
}

QString CStatusListener::configuredAddress() { return trainer::statusListenerAddress(platform::ProfileStore()); }

quint16 CStatusListener::configuredPort() { return trainer::statusListenerPort(platform::ProfileStore()); }

bool CStatusListener::start()
{
    const QString address = configuredAddress();
    const QHostAddress host(address);
    // No address reuse: a second listener must not share the port with the first. The
    // suite's address rule (loopback only under test) applies here too.
    const bool bound = platform::UdpSocket::addressAllowed(address) && host.protocol() == QAbstractSocket::IPv4Protocol &&
                       m_socket.bind(host, configuredPort(), QAbstractSocket::DontShareAddress);
    if (!bound) {
        std::fputs("Could not bind name to socket.\n", stderr);
        std::fflush(stderr);
        m_socket.close();
    }
    return bound;
}

void CStatusListener::onReadyRead()
{
    while (m_socket.state() == QAbstractSocket::BoundState && m_socket.hasPendingDatagrams()) {
        const qint64 size = m_socket.pendingDatagramSize();
        // Read whole, so that an oversized datagram is dropped rather than cut.
        QByteArray datagram(std::max<qint64>(size, 0), '\0');
        const qint64 read = m_socket.readDatagram(datagram.data(), datagram.size());
        if (read < 0)
            continue;
        datagram.truncate(read);
        const auto message = trainer::decodeStatusDatagram(datagram, m_cipher);
        if (!message)
            continue;
        emit statusText(message->text);
        if (message->end) {
            m_socket.close();
            emit endReceived();
        }
    }
}
