// Connection strings often hold a password: opening one never prints it.
#include "platform/testing/Wait.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray outputOf(const QStringList& arguments)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(MONITOR_OPEN_PROBE), arguments);
    if (!probe.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(60))))
        return "<did not finish>";
    return probe.readAll();
}

// Port 1 on loopback refuses the connection: nothing leaves the machine.
const QString kRtsp = QStringLiteral("rtsp://user:s3cret@127.0.0.1:1/x");
const QString kHttp = QStringLiteral("http://user:s3cret@127.0.0.1:1/x");

TEST(Secrets, OpeningAStreamPrintsNoPassword)
{
    const QByteArray output = outputOf({kRtsp, kHttp});
    EXPECT_FALSE(output.contains("<did not finish>"));
    EXPECT_FALSE(output.contains("s3cret")) << output.constData();
}

TEST(Secrets, ABareCapturePrintsThePassword)
{
    // The check above can fail: a bare OpenCV capture, asking every back end with warnings on,
    // prints the whole address.
    EXPECT_TRUE(outputOf({QStringLiteral("--loud"), kRtsp}).contains("s3cret"));
}

} // namespace
