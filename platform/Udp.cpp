#include "platform/Udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

std::optional<in_addr> parseIPv4(const QString& address)
{
    in_addr out{};
    // Surrounding blanks are dropped first; inet_pton then accepts only the four-part dotted form,
    // so a host name gives nothing.
    const QByteArray text = address.trimmed().toLatin1();
    if (inet_pton(AF_INET, text.constData(), &out) != 1)
        return std::nullopt;
    return out;
}

// The first octet of the host-order address decides: 127.x.x.x is loopback.
bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

} // namespace

UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() { close(); }

// Any non-empty value of the variable turns the restriction on.
bool UdpSocket::loopbackOnly() { return !qEnvironmentVariableIsEmpty("VORANDEL_LOOPBACK_ONLY"); }

bool UdpSocket::isIPv4Address(const QString& address) { return parseIPv4(address).has_value(); }

bool UdpSocket::addressAllowed(const QString& address)
{
    const auto parsed = parseIPv4(address);
    if (!parsed)
        return false;
    return !loopbackOnly() || isLoopback(*parsed);
}

bool UdpSocket::ensureOpen()
{
    // An already open socket is reused, so options set on it earlier stay in force.
    if (m_fd.load() >= 0)
        return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_fd.store(fd);
    return true;
}

bool UdpSocket::bind(const QString& address, quint16 port)
{
    const auto parsed = parseIPv4(address);
    if (!parsed) {
        m_lastError = "not an IPv4 address: " + address;
        return false;
    }
    if (loopbackOnly() && !isLoopback(*parsed)) {
        m_lastError = "refused outside loopback: " + address;
        return false;
    }
    if (!ensureOpen())
        return false;
    // No address reuse: on Linux it would let a second socket share the port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr = *parsed;
    // Port 0 lets the system pick a port; localPort() then tells which one.
    if (::bind(m_fd.load(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool UdpSocket::enableBroadcast()
{
    if (!ensureOpen())
        return false;
    const int on = 1;
    return ::setsockopt(m_fd.load(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool UdpSocket::setNonBlocking()
{
    if (!ensureOpen())
        return false;
    const int fd = m_fd.load();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool UdpSocket::setSendBufferSize(int bytes)
{
    if (!ensureOpen())
        return false;
    if (::setsockopt(m_fd.load(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// Reads as -1 when no socket is open or the query fails; Linux reports double the value that was
// set, because it keeps room for bookkeeping.
int UdpSocket::sendBufferSize() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return -1;
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, &length) != 0)
        return -1;
    return bytes;
}

qint64 UdpSocket::sendTo(const QByteArray& data, const QString& address, quint16 port)
{
    const auto parsed = parseIPv4(address);
    if (!parsed) {
        m_lastError = "not an IPv4 address: " + address;
        return -1;
    }
    if (loopbackOnly() && !isLoopback(*parsed)) {
        m_lastError = "refused outside loopback: " + address;
        return -1;
    }
    if (!ensureOpen())
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = *parsed;
    const ssize_t sent = ::sendto(m_fd.load(), data.constData(), static_cast<size_t>(data.size()), 0,
                                  reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (sent < 0)
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
    return sent;
}

std::optional<Datagram> UdpSocket::receive(int timeoutMs, int maxSize)
{
    // Wait in short slices so that close() from another thread is noticed promptly.
    int waited = 0;
    while (true) {
        const int fd = m_fd.load();
        if (fd < 0)
            return std::nullopt;
        // Without a timeout, every slice is 50 ms. With a timeout of 120 ms, the slices are 50, 50
        // and 20; waited then reaches 120 and the loop returns nothing.
        const int slice = timeoutMs < 0 ? 50 : std::min(50, timeoutMs - waited);
        if (slice < 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        // An EINTR counts as an empty slice, and the wait goes on.
        const int ready = ::poll(&p, 1, slice);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready > 0 && (p.revents & POLLIN)) {
            Datagram d;
            // The buffer holds at least one byte, so a zero or negative maxSize still receives.
            d.data.resize(std::max(1, maxSize));
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            // MSG_TRUNC gives the datagram's real length, so a cut one is reported, not passed off.
            const ssize_t n = ::recvfrom(fd, d.data.data(), static_cast<size_t>(d.data.size()), MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                return std::nullopt;
            // With MSG_TRUNC, n is the datagram's full length: a 1500-byte datagram read into 1024
            // bytes gives an n of 1500, sets truncated and keeps 1024 bytes.
            d.truncated = n > d.data.size();
            d.data.resize(std::min<qsizetype>(static_cast<qsizetype>(n), d.data.size()));
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            d.senderAddress = QString::fromLatin1(text);
            d.senderPort = ntohs(from.sin_port);
            return d;
        }
        // An error, or a descriptor closed under the poll, ends the wait with nothing.
        if (ready > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return std::nullopt;
        waited += slice;
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return std::nullopt;
    }
}

quint16 UdpSocket::localPort() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // A socket that was never bound or sent from has no port yet, and reads as 0.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void UdpSocket::close()
{
    // exchange hands the descriptor to one caller only, so concurrent close() calls close it once,
    // and other threads see -1 from then on.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

bool UdpSocket::isOpen() const { return m_fd.load() >= 0; }

} // namespace platform
