/*
 * Tests the UDP wrapper's loopback-only rule: which addresses it allows, that sends and binds
 * elsewhere are refused, dotted IPv4 parsing, and delivery over 127.0.0.1. It also covers receive
 * after close, exclusive ports, truncation and send buffer sizing. Each receiver binds port 0 and
 * reads the chosen port back, so tests never compete for a fixed port.
 */
#include "platform/Udp.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Udp, TestsMayUseLoopbackOnly)
{
    // Every later check assumes the loopback-only mode is on, so the test stops here if it is off.
    ASSERT_TRUE(UdpSocket::loopbackOnly());
    // The rule itself, on addresses no test may ever reach.
    for (const char* address : {"0.0.0.0", "192.168.1.255", "10.0.0.1", "192.0.2.7"})
        EXPECT_FALSE(UdpSocket::addressAllowed(address)) << address;
    EXPECT_TRUE(UdpSocket::addressAllowed("127.0.0.1"));
    // Any address in 127.x.x.x passes, not only 127.0.0.1.
    EXPECT_TRUE(UdpSocket::addressAllowed("127.1.2.3"));
    // Text that is not an address is refused rather than let through.
    EXPECT_FALSE(UdpSocket::addressAllowed("not an address"));

    // Sending and binding are refused before anything happens. "0.0.0.0" stays on this
    // machine even if the rule were broken, so this test can never send a packet away.
    UdpSocket socket;
    // A refused send reports -1, the same value as a failed byte count.
    EXPECT_EQ(socket.sendTo("x", "0.0.0.0", 40000), -1);
    EXPECT_FALSE(socket.bind("0.0.0.0", 0));
    // The refusal leaves a message mentioning loopback in lastError(), which tells it apart from
    // an ordinary socket error.
    EXPECT_TRUE(socket.lastError().contains("loopback"));
}

TEST(Udp, OnlyDottedIPv4AddressesParse)
{
    // Spaces around the address are accepted, as are the lowest and highest 127 addresses.
    for (const char* good : {"127.0.0.1", "127.255.255.255", "127.0.0.0", " 127.1.2.3 "})
        EXPECT_TRUE(UdpSocket::isIPv4Address(good)) << good;
    // Each bad case fails for one reason: it is empty, has an octet over 255, has too few or too
    // many parts, is a name, is an IPv6 form, or has a non-digit part.
    for (const char* bad : {"", "300.1.1.1", "1.2.3", "localhost", "::1", "1.2.3.4.5", "1.2.3.x"})
        EXPECT_FALSE(UdpSocket::isIPv4Address(bad)) << bad;
}

TEST(Udp, DatagramCrossesLoopback)
{
    UdpSocket receiver;
    // Port 0 lets the system pick a free port, which localPort() then reports.
    ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
    const quint16 port = receiver.localPort();
    ASSERT_NE(port, 0);
    UdpSocket sender;
    // The result is the byte count sent: 5 for "hello".
    ASSERT_EQ(sender.sendTo("hello", "127.0.0.1", port), 5);
    const auto got = receiver.receive(2000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->data, "hello");
    EXPECT_EQ(got->senderAddress, "127.0.0.1");
    // Nothing more: a short wait times out.
    EXPECT_FALSE(receiver.receive(30).has_value());
}

TEST(Udp, ReceiveAfterCloseReturnsAtOnce)
{
    UdpSocket receiver;
    ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
    receiver.close();
    EXPECT_FALSE(receiver.isOpen());
    // Even with -1 as the limit, a closed socket returns empty at once, so this test cannot hang.
    EXPECT_FALSE(receiver.receive(-1).has_value());
}

TEST(Udp, APortIsNeverShared)
{
    UdpSocket first;
    ASSERT_TRUE(first.bind("127.0.0.1", 0));
    UdpSocket second;
    // A second bind to a port that is already held must fail rather than share it.
    EXPECT_FALSE(second.bind("127.0.0.1", first.localPort()));
}

TEST(Udp, ALongDatagramIsReportedAsCut)
{
    UdpSocket receiver;
    ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
    UdpSocket sender;
    ASSERT_EQ(sender.sendTo(QByteArray(100, 'a'), "127.0.0.1", receiver.localPort()), 100);
    ASSERT_EQ(sender.sendTo(QByteArray(10, 'b'), "127.0.0.1", receiver.localPort()), 10);
    // The second argument caps the bytes read: 16 of the 100 arrive with truncated set. The next
    // read gets the 10 b's, so the rest of the cut datagram is gone.
    const auto cut = receiver.receive(2000, 16);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->truncated);
    EXPECT_EQ(cut->data, QByteArray(16, 'a'));
    const auto whole = receiver.receive(2000, 16);
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->truncated);
    EXPECT_EQ(whole->data, QByteArray(10, 'b'));
}

TEST(Udp, NonBlockingSenderStillDelivers)
{
    UdpSocket receiver;
    ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
    UdpSocket sender;
    // In non-blocking mode a small send to loopback still goes out whole, 5 bytes.
    ASSERT_TRUE(sender.setNonBlocking());
    ASSERT_EQ(sender.sendTo("quick", "127.0.0.1", receiver.localPort()), 5);
    const auto got = receiver.receive(2000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->data, "quick");
}

TEST(Udp, SendBufferGrowsAsAskedOrToTheKernelsCap)
{
    UdpSocket sender;
    EXPECT_EQ(sender.sendBufferSize(), -1); // no socket yet
    // This call succeeds on an object whose size read -1 just before, so setting the size brings a
    // socket into being.
    ASSERT_TRUE(sender.setSendBufferSize(4096));
    const int small = sender.sendBufferSize();
    ASSERT_GT(small, 0);
    // The kernel may grant less than 1 MiB, so the test checks only that the size grew past what
    // 4096 gave.
    ASSERT_TRUE(sender.setSendBufferSize(1 << 20));
    // Linux grants up to twice net.core.wmem_max; its default cap is still well above 4 KiB.
    EXPECT_GT(sender.sendBufferSize(), small);
}
