#pragma once
// The one way the suite opens a UDP socket. In tests (VORANDEL_LOOPBACK_ONLY set, as ctest
// sets it) every address outside 127.0.0.0/8 is refused before a packet is sent or a port
// is bound, so no test can broadcast.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

namespace platform {

struct Datagram {
    QByteArray data;
    QString senderAddress;
    quint16 senderPort = 0;
    // The datagram was longer than the size asked for; data holds only its start.
    bool truncated = false;
};

class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to an IPv4 address ("0.0.0.0" for any) and port (0 for any free one).
    bool bind(const QString& address, quint16 port);
    // Allows sending to broadcast addresses.
    bool enableBroadcast();
    // Sends never wait: a datagram the socket cannot take at once fails with -1 (it is lost).
    bool setNonBlocking();
    // Asks for a send buffer of this many bytes; the kernel may grant less (its cap is no
    // error). sendBufferSize() tells what was granted, -1 when unknown.
    bool setSendBufferSize(int bytes);
    int sendBufferSize() const;
    // Sends one datagram; the number of bytes sent, or -1.
    qint64 sendTo(const QByteArray& data, const QString& address, quint16 port);
    // Waits up to timeoutMs for one datagram (at most maxSize bytes are kept); nothing on
    // time-out, error or close().
    std::optional<Datagram> receive(int timeoutMs, int maxSize = 65536);
    // The bound port, 0 when not bound.
    quint16 localPort() const;
    // Closes the socket; a receive() waiting in another thread returns within its slice.
    void close();
    bool isOpen() const;
    QString lastError() const { return m_lastError; }

    // True when only loopback addresses may be used (the test environment).
    static bool loopbackOnly();
    // Whether the text is a dotted IPv4 address ("127.0.0.1"; never a host name).
    static bool isIPv4Address(const QString& address);
    // Whether this address may be used under the current rule.
    static bool addressAllowed(const QString& address);

private:
    bool ensureOpen();
    std::atomic<int> m_fd{-1};
    QString m_lastError;
};

} // namespace platform
