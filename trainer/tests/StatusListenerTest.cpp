/*
 * Tests how encrypted UDP status datagrams become lines in the Process page's list. Each case is a
 * plain message sealed by an external openssl helper, and it should decode to a line, to an end
 * mark, or to nothing. decodeStatusDatagram is checked directly with a CAESNoWnd for the status
 * key, and CStatusListener is then fed the same datagrams over loopback. A sender gets no reply,
 * so the listener tests send a unique marker and wait for it to be listed to know that everything
 * sent before it was handled.
 */
#include "foundation/CAESNoWnd.h"
#include "foundation/tests/OpenSslTool.h"
#include "platform/Profile.h"
#include "platform/testing/Wait.h"
#include "trainer/core/StatusDatagram.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"
#include "trainer/ui/StatusListener.h"

#include <QHostAddress>
#include <QListWidget>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <random>

namespace {

// The first test expects CipherKeyKind::UdpStatus to decrypt what is sealed with this key; sealed
// uses it unless told otherwise.
const QByteArray kStatusKey = "qomrwpxnebvalzic";

// A datagram made by openssl from a plain message.
QByteArray sealed(const QByteArray& plain, const QByteArray& key = kStatusKey)
{
    // If the helper fails, the test records an error and the datagram is empty, a case the decoder
    // rejects.
    const auto cipher = testing_openssl::run(key, plain, false);
    EXPECT_TRUE(cipher.has_value());
    return cipher.value_or(QByteArray());
}

// One datagram and what should come of it: the listed text, or no line when line is empty, plus
// whether it marks the end.
struct Case {
    const char* name;
    QByteArray datagram;
    std::optional<QString> line; // nothing: no line
    bool end = false;
};

std::vector<Case> cases()
{
    // A fixed seed keeps the noise the same on every run.
    std::mt19937 random(3);
    QByteArray noise(17, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // One code byte plus 1022 letters is the longest message accepted here, and it seals to 1024
    // bytes.
    const QByteArray letters1022(1022, 'k');
    // The first byte is a code, 'A' or zero for text and 'e' for the end; text stops at the first
    // zero byte, control characters are removed, and invalid UTF-8 becomes U+FFFD.
    return {
        {"text", sealed(QByteArray("AStage 3 done") + '\0'), QString("Stage 3 done")},
        {"code zero", sealed(QByteArray(1, '\0') + "plain text" + '\0'), QString("plain text")},
        {"longest", sealed("A" + letters1022), QString(letters1022)},
        {"no zero byte", sealed("Aall of it"), QString("all of it")},
        {"text after the zero", sealed(QByteArray("Ashown") + '\0' + "hidden"), QString("shown")},
        {"controls removed", sealed(QByteArray("A\x1b[31mred\tx\x7f\xc2\x85y") + '\0'), QString("[31mredxy")},
        {"umlaut", sealed(QByteArray("A\xc3\xbc") + '\0'), QString::fromUtf8("ü")},
        {"invalid utf8", sealed(QByteArray("Aa\xff") + '\0'), QString("a") + QChar(0xFFFD)},
        {"other key", sealed(QByteArray("Ahello") + '\0', "abcdefghijklmnop"), std::nullopt},
        {"17 random bytes", noise, std::nullopt},
        {"too long", sealed("A" + QByteArray(1029, 'z')), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"truncated", sealed(QByteArray("Ahello there") + '\0').left(15), std::nullopt},
        {"end", sealed(QByteArray("e") + '\0'), QString(), true},
    };
}

} // namespace

TEST(StatusDatagram, DecodesTheFormOutsideSendersUse)
{
    CAESNoWnd cipher(CipherKeyKind::UdpStatus);
    for (const Case& c : cases()) {
        const auto message = trainer::decodeStatusDatagram(c.datagram, cipher);
        EXPECT_EQ(message.has_value(), c.line.has_value()) << c.name;
        // Text and the end flag are compared only when a message was decoded and a line was
        // expected.
        if (message && c.line) {
            EXPECT_EQ(message->text, *c.line) << c.name;
            EXPECT_EQ(message->end, c.end) << c.name;
        }
    }
    // Sealing pads to 16-byte blocks: 1023 plain bytes give 1024 and 1030 give 1040, and the
    // 1040-byte case is the one rejected as too long.
    EXPECT_EQ(sealed("A" + QByteArray(1022, 'k')).size(), 1024);
    EXPECT_EQ(sealed("A" + QByteArray(1029, 'z')).size(), 1040);
}

namespace {

class StatusListening : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ProfileStore profile;
        profile.writeBinary("StatusListener", "Address", "127.0.0.1");
        profile.writeInt("StatusListener", "Port", 0);
        // The profile is written before the dialog is built, so loopback and port 0 are already
        // set when it starts.
        dlg = std::make_unique<CBrixtrainDlg>();
    }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < dlg->processPage()->listBox()->count(); ++i)
            out << dlg->processPage()->listBox()->item(i)->text();
        return out;
    }

    void send(const QByteArray& datagram, quint16 port)
    {
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
    }

    // Sends a marker and waits until it is listed: everything sent before it has been handled.
    void settle(quint16 port)
    {
        // Numbered markers are unique, so a marker from an earlier settle cannot end this wait.
        const QString marker = QString("marker %1").arg(++markers);
        send(sealed("A" + marker.toUtf8() + '\0'), port);
        ASSERT_TRUE(platform::testing::waitUntil([&] { return lines().contains(marker); }, "the marker is listed"));
    }

    std::unique_ptr<CBrixtrainDlg> dlg;
    QUdpSocket sender;
    int markers = 0;
};

} // namespace

TEST_F(StatusListening, DatagramsThroughTheSocket)
{
    CStatusListener listener;
    QObject::connect(&listener, &CStatusListener::statusText, dlg->processPage(), &CProcess::AddLine);
    ASSERT_TRUE(listener.start());
    // Port 0 asks for any free port; port() reports the one actually bound.
    ASSERT_NE(listener.port(), 0);
    QStringList expected;
    for (const Case& c : cases()) {
        if (c.end)
            continue;
        send(c.datagram, listener.port());
        if (c.line)
            expected << *c.line;
    }
    // This is the first marker, so it is listed as marker 1 after the case lines.
    settle(listener.port());
    expected << "marker 1";
    EXPECT_EQ(lines(), expected);

    // A burst, every one in order.
    CAESNoWnd cipher(CipherKeyKind::UdpStatus);
    for (int i = 0; i < 200; ++i) {
        QByteArray datagram;
        ASSERT_GT(cipher.EncryptBuffer(QByteArray("Aburst ") + QByteArray::number(i) + '\0', datagram), 0);
        send(datagram, listener.port());
    }
    settle(listener.port());
    const QStringList all = lines();
    // The burst starts right after the lines checked above, and each line must keep its send
    // order.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(all[expected.size() + i], QString("burst %1").arg(i));
}

TEST_F(StatusListening, DefaultsAndTheTakenPort)
{
    platform::ProfileStore profile;
    profile.writeBinary("StatusListener", "Address", "");
    // An empty address and a port above 65535 both fall back to the defaults.
    profile.writeInt("StatusListener", "Port", 70000);
    EXPECT_EQ(CStatusListener::configuredAddress(), "0.0.0.0");
    EXPECT_EQ(CStatusListener::configuredPort(), 12163);

    // A port another socket holds: the error line, no listener, nothing in the window.
    QUdpSocket holder;
    // DontShareAddress makes the listener's later bind on this port fail.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    profile.writeBinary("StatusListener", "Address", "127.0.0.1");
    profile.writeInt("StatusListener", "Port", holder.localPort());
    CStatusListener listener;
    QObject::connect(&listener, &CStatusListener::statusText, dlg->processPage(), &CProcess::AddLine);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(listener.start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not bind name to socket.\n");
    EXPECT_FALSE(listener.isListening());
    EXPECT_TRUE(lines().isEmpty());
}
