/*
 * Holds a loopback listener on a port the system picks. On request it accepts one connection and
 * keeps it open without a reply, so a capture opening its URL sits in its open until its own
 * time-outs end it.
 */
#include "detection/testing/DeadStream.h"

#include "detection/FrameSource.h"
#include "platform/testing/Wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace detection::testing {

DeadStream::DeadStream()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    // The port is left at 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure the listener is closed and set to -1, so listening() is false,
    // waitForClient() fails at once and the port stays 0.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
}

DeadStream::~DeadStream()
{
    if (m_client >= 0)
        ::close(m_client);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString DeadStream::url() const { return QStringLiteral("http://127.0.0.1:%1/clip.avi").arg(m_port); }

bool DeadStream::waitForClient(std::chrono::milliseconds limit)
{
    if (m_listener < 0)
        return false;
    pollfd waiting{m_listener, POLLIN, 0};
    // Only a result of 1 means a connection is waiting; a time-out gives 0 and an error gives -1.
    if (::poll(&waiting, 1, int(limit.count())) != 1)
        return false;
    // Accepted and kept open without an answer, as a hanging camera does.
    if (m_client >= 0)
        ::close(m_client);
    m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_client >= 0;
}

void DeadStream::warmUpCaptureBackEnds()
{
    // A name no back end opens, tried by all of them, which starts them all.
    const Source nowhere = parseConnectionString(QStringLiteral("/nonexistent/warm-up.avi"));
    CaptureFrameSource starting(nowhere);
}

std::chrono::milliseconds DeadStream::openLimit(const CaptureTimeouts& timeouts)
{
    return platform::testing::scaled(timeouts.open + timeouts.read + std::chrono::seconds(1));
}

} // namespace detection::testing
