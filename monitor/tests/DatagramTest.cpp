// The detection and snapshot datagrams: their bytes, the snapshot picture, the pieces, the
// senders on loopback and the settings that say where they go.
#include "MonitorTestSupport.h"
#include "TestReceiver.h"
#include "detection/testing/Samples.h"
#include "monitor/core/DatagramTargets.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/Snapshot.h"
#include "platform/Profile.h"

#include <QSettings>
#include <QtEndian>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <limits>

using namespace monitor_testing;

namespace {

// The key text the defaults carry: AnEmptyProfileGivesTheDefaults expects readDatagramTargets to
// return exactly this string, and wireOf and fieldsOfWire use it unless a test passes its own key.
const QString kBuiltInKey = QStringLiteral("zvpqhmtyrbxocnwe");
// A fixed moment for the caption tests: its time comes out as "14-03-07", with hyphens rather than
// colons between hour, minute and second.
const QDateTime kMay1 = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7));

// Renders a double as the 16 hex digits of its eight little-endian bytes. This is the form the
// reference reader gives for the weight field, so comparisons are bit-exact, NaN included.
QString hexOfDouble(double value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return QString::fromLatin1(bytes.toHex());
}

// What the reference script reads from a 112-byte datagram after openssl decrypted it.
QMap<QString, QString> fieldsOfWire(const QByteArray& wire, const QString& key = kBuiltInKey)
{
    // Decrypts with openssl rather than with CAESNoWnd, so the check does not lean on the cipher
    // class under test. A failed decrypt, or plain text that is not kDatagramPlainSize long, gives
    // an empty map, and then every field comparison fails.
    const auto plain = opensslDecrypt(key, wire);
    if (!plain || plain->size() != monitor::kDatagramPlainSize)
        return {};
    return fieldsOf(runReference(QStringLiteral("read-datagram"), *plain));
}

// Encrypts with the product's own cipher class. The tests expect 96 plain bytes to come out as 112
// on the wire.
QByteArray wireOf(const QByteArray& plain, const QString& key = kBuiltInKey)
{
    CAESNoWnd cipher(key);
    QByteArray wire;
    cipher.EncryptBuffer(plain, wire);
    return wire;
}

// A detection carries camera number 0 as "1", the rectangle in full-frame pixels, a count of 0 and
// the weight's exact bytes.
TEST(DatagramBytes, ADetectionCarriesTheNumberPlusOneAndTheFullFrameRectangle)
{
    const QByteArray plain = monitor::detectionDatagram(0, QStringLiteral("Door"), cv::Rect(407, 119, 472, 472), -0.2);
    ASSERT_EQ(plain.size(), 96);
    const QByteArray wire = wireOf(plain);
    ASSERT_EQ(wire.size(), 112);
    const auto fields = fieldsOfWire(wire);
    EXPECT_EQ(fields.value("number"), "1");
    EXPECT_EQ(fields.value("name"), hexOf(QStringLiteral("Door")));
    EXPECT_EQ(fields.value("rect"), "407,119,472,472");
    EXPECT_EQ(fields.value("count"), "0");
    EXPECT_EQ(fields.value("weight"), hexOfDouble(-0.2));
}

// Unlike a detection, the image header keeps the number as given (0). Its rectangle is all zeros,
// its count is the picture's byte size (2500 here) and its weight is 0.0.
TEST(DatagramBytes, AHeaderCarriesTheNumberItselfAndTheCount)
{
    const auto fields = fieldsOfWire(wireOf(monitor::imageHeaderDatagram(0, QStringLiteral("Door"), 2500)));
    EXPECT_EQ(fields.value("number"), "0");
    EXPECT_EQ(fields.value("name"), hexOf(QStringLiteral("Door")));
    EXPECT_EQ(fields.value("rect"), "0,0,0,0");
    EXPECT_EQ(fields.value("count"), "2500");
    EXPECT_EQ(fields.value("weight"), hexOfDouble(0.0));
}

// The name field holds at most 31 UTF-16 units. Forty 'n' are cut to 31. Thirty 'p' plus a smiley
// (a surrogate pair, 32 units in all) drop the whole pair rather than send half of it. An empty
// name is sent empty.
TEST(DatagramBytes, NamesAreSentAsStoredAndNeverPastTheirField)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString name;
        QString sent;
    } cases[] = {
        {QString(), QString()},
        {QString(31, u'n'), QString(31, u'n')},
        {QString(40, u'n'), QString(31, u'n')},
        {QStringLiteral("Caf\u00e9 ") + smile, QStringLiteral("Caf\u00e9 ") + smile},
        {QString(30, u'p') + smile, QString(30, u'p')},
    };
    for (const auto& c : cases) {
        const QByteArray plain = monitor::detectionDatagram(3, c.name, cv::Rect(1, 2, 3, 4), 0.5);
        ASSERT_EQ(plain.size(), 96);
        // Reads the plain bytes directly, without the encryption round trip, since only the layout
        // is under test here.
        const auto fields = fieldsOf(runReference(QStringLiteral("read-datagram"), plain));
        EXPECT_EQ(fields.value("name"), hexOf(c.sent)) << c.name.size();
        EXPECT_EQ(fields.value("rect"), "1,2,3,4"); // the name never runs into the rectangle
        EXPECT_EQ(plain.mid(66, 2), QByteArray(2, '\0')); // unit 32 is always the NUL
    }
}

// Bytes 88 to 95, the last eight of the 96, hold the weight. A quiet NaN must arrive as the same
// bit pattern, not as a substituted value.
TEST(DatagramBytes, ANotANumberWeightIsSentAsItsEightBytes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray plain = monitor::detectionDatagram(1, QStringLiteral("x"), cv::Rect(), nan);
    double sent = 0;
    std::memcpy(&sent, plain.constData() + 88, 8);
    EXPECT_TRUE(std::isnan(sent));
    EXPECT_EQ(QString::fromLatin1(plain.mid(88, 8).toHex()), hexOfDouble(nan));
}

// Pieces are 1024 bytes each, and the last one takes the remainder. For example, 2500 = 1024 +
// 1024 + 452, which gives three pieces. An empty picture gives no pieces at all.
TEST(SnapshotPieces, SizesGiveTheirPieceCounts)
{
    const struct {
        int size;
        int pieces;
        int last;
    } cases[] = {{1, 1, 1}, {1024, 1, 1024}, {1025, 2, 1}, {2048, 2, 1024}, {2500, 3, 452}, {0, 0, 0}};
    for (const auto& c : cases) {
        QByteArray png(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            png[i] = static_cast<char>(i * 31 + 7);
        const QList<QByteArray> pieces = monitor::pngPieces(png);
        ASSERT_EQ(pieces.size(), c.pieces) << c.size;
        QByteArray joined;
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), i + 1 < pieces.size() ? 1024 : c.last);
            joined += pieces[i];
        }
        EXPECT_EQ(joined, png);
    }
}

TEST(SnapshotPicture, CaptionTextHasTwoBlanksBeforeTheDate)
{
    // The caption shows the number plus one ("Door 1" for 0, "Yard 4" for 3).
    EXPECT_EQ(monitor::snapshotCaptionText(QStringLiteral("Door"), 0, kMay1), "Door 1  2024-05-01 14-03-07");
    EXPECT_EQ(monitor::snapshotCaptionText(QStringLiteral("Yard"), 3, kMay1), "Yard 4  2024-05-01 14-03-07");
}

// The picture: 320 x 240, three channels, the caption's black band in the rows getTextSize
// gives, white text in it, and the input's pixels above it.
void expectSnapshotOf(const cv::Mat& markedView)
{
    // Both band bounds are derived from getTextSize with the same font and scale the caption uses.
    // The bounds near 206 and 230, with 2 pixels of slack, pin the band to the picture's bottom.
    const std::string caption = monitor::snapshotCaptionText(QStringLiteral("Door"), 0, kMay1);
    const QByteArray png = monitor::encodePng(monitor::snapshotPicture(markedView, caption));
    ASSERT_FALSE(png.isEmpty());
    const cv::Mat decoded = cv::imdecode(cv::Mat(1, int(png.size()), CV_8UC1, const_cast<char*>(png.data())), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(decoded.cols, 320);
    ASSERT_EQ(decoded.rows, 240);
    ASSERT_EQ(decoded.channels(), 3);

    int baseline = 0;
    const cv::Size text = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
    const int bandTop = 240 + baseline - 40, bandBottom = 240 - text.height;
    EXPECT_NEAR(bandTop, 206, 2);
    EXPECT_NEAR(bandBottom, 230, 2);
    // Both black and white must show in the band: black for the background, and more than 20 white
    // pixels so that text was drawn, not just a box.
    int black = 0, white = 0;
    for (int y = bandTop; y <= bandBottom; ++y)
        for (int x = 5; x <= text.width + 5; ++x) {
            const cv::Vec3b p = decoded.at<cv::Vec3b>(y, x);
            black += p == cv::Vec3b(0, 0, 0);
            white += p == cv::Vec3b(255, 255, 255);
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 20);

    cv::Mat expected;
    cv::Mat bgr;
    cv::cvtColor(markedView, bgr, cv::COLOR_BGRA2BGR);
    // A view already 320 x 240 is compared unresized. Any other size is resized linearly, so
    // everything above the band must equal the input pixel for pixel.
    if (bgr.size() == cv::Size(320, 240))
        expected = bgr;
    else
        cv::resize(bgr, expected, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
    const cv::Rect above(0, 0, 320, bandTop);
    EXPECT_EQ(cv::norm(decoded(above), expected(above), cv::NORM_INF), 0.0);
}

TEST(SnapshotPicture, AViewGivesTheCaptionedPicture)
{
    cv::Mat view;
    cv::cvtColor(detection::samples::drawnFace(), view, cv::COLOR_BGR2BGRA);
    expectSnapshotOf(view);
}

TEST(SnapshotPicture, ALargeImageShowsItsCaptionToo)
{
    cv::Mat large;
    cv::resize(detection::samples::drawnFace(), large, cv::Size(1280, 720), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(large, large, cv::COLOR_BGR2BGRA);
    expectSnapshotOf(large);
}

// Each detection becomes its own datagram, numbered 0 + 1. The 50 ms wait at the end shows that no
// extra datagram follows the three.
TEST(DatagramSenders, ThreeDetectionsGiveThreeDatagramsNumberedOne)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.bound());
    monitor::DatagramSenders senders(receiver.targets());
    const cv::Rect rects[] = {{1, 2, 30, 40}, {5, 6, 70, 80}, {9, 10, 11, 12}};
    for (const cv::Rect& r : rects)
        senders.sendDetection(0, QStringLiteral("Door"), r, 0.25);
    for (const cv::Rect& r : rects) {
        const auto wire = receiver.nextDetection();
        ASSERT_TRUE(wire.has_value());
        ASSERT_EQ(wire->size(), 112);
        const auto fields = fieldsOfWire(*wire);
        EXPECT_EQ(fields.value("number"), "1");
        EXPECT_EQ(fields.value("rect"), QStringLiteral("%1,%2,%3,%4").arg(r.x).arg(r.y).arg(r.width).arg(r.height));
    }
    EXPECT_FALSE(receiver.nextDetection(std::chrono::milliseconds(50)).has_value());
}

TEST(DatagramSenders, ASnapshotIsAHeaderAndItsPiecesInOrder)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.bound());
    monitor::DatagramSenders senders(receiver.targets());
    cv::Mat view;
    cv::cvtColor(detection::samples::drawnFace(), view, cv::COLOR_BGR2BGRA);
    const QByteArray png = monitor::encodePng(
        monitor::snapshotPicture(view, monitor::snapshotCaptionText(QStringLiteral("Door"), 0, kMay1)));
    // More than 2048 bytes means at least three pieces, so ordering across several pieces is
    // exercised.
    ASSERT_GT(png.size(), 2048);
    senders.sendSnapshot(0, QStringLiteral("Door"), png);

    const auto snapshot = receiver.nextSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(qFromLittleEndian<qint32>(snapshot->header.constData()), 0);
    // Offset 84 holds the count as a little-endian 32-bit value. The piece count is the ceiling of
    // size / 1024, and the receiver's reassembly must give back the exact PNG.
    EXPECT_EQ(qFromLittleEndian<qint32>(snapshot->header.constData() + 84), png.size());
    EXPECT_EQ(snapshot->pieces.size(), (png.size() + 1023) / 1024);
    EXPECT_EQ(snapshot->png, png);
    const cv::Mat decoded =
        cv::imdecode(cv::Mat(1, int(snapshot->png.size()), CV_8UC1, const_cast<char*>(snapshot->png.data())), cv::IMREAD_COLOR);
    EXPECT_EQ(decoded.size(), cv::Size(320, 240));
}

// The senders take the key from the targets the receiver hands out. A datagram encrypted with that
// key must not decrypt under the built-in one.
TEST(DatagramSenders, AnotherKeyIsTheOnlyOneThatReadsThem)
{
    const QString key = QStringLiteral("receiverkeyvalue");
    TestReceiver receiver(key);
    ASSERT_TRUE(receiver.bound());
    monitor::DatagramSenders senders(receiver.targets());
    senders.sendDetection(2, QStringLiteral("Gate"), cv::Rect(1, 1, 2, 2), 1.0);
    const auto wire = receiver.nextDetection();
    ASSERT_TRUE(wire.has_value());
    EXPECT_EQ(fieldsOfWire(*wire, key).value("number"), "3");
    EXPECT_FALSE(opensslDecrypt(kBuiltInKey, *wire).has_value());
}

TEST(DatagramSenders, ARefusedAddressSendsNothingAndGoesOn)
{
    // Not a dotted address: the sender is made unusable before any socket is opened.
    monitor::DatagramSender sender(QStringLiteral("not an address"), 40000, kBuiltInKey);
    EXPECT_FALSE(sender.usable());
    sender.sendEncrypted(QByteArray(96, '\0')); // nothing happens
}

// Each test starts and ends without a Datagrams group in the Monitor profile, so values set by one
// test never reach another.
class DatagramSettings : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        QSettings settings(QString::fromLatin1(platform::kProfileOrganisation), QStringLiteral("Monitor"));
        settings.remove(QStringLiteral("Datagrams"));
        // The write is flushed before readDatagramTargets reads through a separate ProfileStore
        // object.
        settings.sync();
    }
    static void set(const char* value, const QString& text)
    {
        QSettings settings(QString::fromLatin1(platform::kProfileOrganisation), QStringLiteral("Monitor"));
        settings.setValue(QStringLiteral("Datagrams/") + value, text);
        settings.sync();
    }
    static std::optional<monitor::DatagramTargets> read()
    {
        return monitor::readDatagramTargets(platform::ProfileStore(QStringLiteral("Monitor")));
    }
};

// With no values stored, the defaults are the default address, detection port 12157, image port
// 12158 and the built-in key.
TEST_F(DatagramSettings, AnEmptyProfileGivesTheDefaults)
{
    const auto targets = read();
    ASSERT_TRUE(targets.has_value());
    EXPECT_EQ(targets->address, monitor::kDefaultTargetAddress);
    EXPECT_EQ(targets->detectionPort, 12157);
    EXPECT_EQ(targets->imagePort, 12158);
    EXPECT_EQ(targets->keyText, kBuiltInKey);
}

TEST_F(DatagramSettings, ProfileValuesAreTaken)
{
    set("Address", QStringLiteral("127.0.0.1"));
    set("DetectionPort", QStringLiteral("40001"));
    set("ImagePort", QStringLiteral("40002"));
    const auto targets = read();
    ASSERT_TRUE(targets.has_value());
    EXPECT_EQ(targets->address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(targets->detectionPort, 40001);
    EXPECT_EQ(targets->imagePort, 40002);
}

// The cases show what is rejected: an octet above 255, a host name instead of a dotted address,
// port 0, port 65536, trailing non-digits and a negative port. Any one of these makes the whole
// read empty rather than fall back to a default.
TEST_F(DatagramSettings, ValuesThatDoNotParseAreNotValid)
{
    const struct {
        const char* value;
        const char* text;
    } cases[] = {{"Address", "300.1.1.1"}, {"Address", "localhost"}, {"DetectionPort", "0"},
                 {"ImagePort", "65536"},   {"ImagePort", "12x"},       {"DetectionPort", "-5"}};
    for (const auto& c : cases) {
        // Clearing before each case leaves exactly one bad value stored at a time.
        clear();
        set(c.value, QString::fromLatin1(c.text));
        EXPECT_FALSE(read().has_value()) << c.value << "=" << c.text;
    }
    // This text is the one the Monitor shows as a toast when the settings cannot be used.
    EXPECT_EQ(monitor::datagramSettingsInvalidText(), QStringLiteral("No can do! Datagram settings are not valid."));
}

} // namespace
