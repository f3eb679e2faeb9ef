// The stored bar position: the placement record and the start-position rule.
#include "launcher/core/BarPosition.h"
#include "platform/testing/Wait.h"


#include <QProcess>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Asks an external script for the expected record, printed as hex. A timeout, non-zero exit or
// missing interpreter gives an empty array, which the size assertion then reports.
QByteArray pythonRecord(int left, int top)
{
    QProcess python;
    python.start("/usr/bin/python3", {LAUNCHER_PLACEMENT_SCRIPT, QString::number(left), QString::number(top)});
    // The 30-second limit passes through scaledMs before use.
    if (!python.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))) || python.exitCode() != 0)
        return {};
    // trimmed() drops the script's trailing newline before the hex is decoded.
    return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

TEST(LauncherPlacementRecord, EncodesAsThePlatformPacksItAndDecodesBack)
{
    const QByteArray expected = pythonRecord(100, 200);
    ASSERT_EQ(expected.size(), 44);
    EXPECT_EQ(launcher::encodeScreenPosition({100, 200}), expected);
    EXPECT_EQ(launcher::decodeScreenPosition(expected), QPoint(100, 200));

    // Negative values check that the two's-complement bytes match the script's packing.
    const QByteArray negative = pythonRecord(-1300, -20);
    EXPECT_EQ(launcher::encodeScreenPosition({-1300, -20}), negative);
    EXPECT_EQ(launcher::decodeScreenPosition(negative), QPoint(-1300, -20));
}

TEST(LauncherPlacementRecord, ShortRecordsGiveNothingAndLongerOnesTheirFields)
{
    const QByteArray whole = launcher::encodeScreenPosition({7, 8});
    // 43 bytes is one short of a whole record.
    EXPECT_FALSE(launcher::decodeScreenPosition(whole.left(43)).has_value());
    EXPECT_FALSE(launcher::decodeScreenPosition(QByteArray()).has_value());
    // 48 bytes: the trailing extra bytes are ignored.
    EXPECT_EQ(launcher::decodeScreenPosition(whole + QByteArray(4, 'x')), QPoint(7, 8));
}

TEST(LauncherPlacementRecord, ExtremePositionsEncodeWithoutOverflow)
{
    // A right edge of INT_MAX + 90 would overflow without saturation.
    const QByteArray record = launcher::encodeScreenPosition({INT_MAX, INT_MIN});
    ASSERT_EQ(record.size(), 44);
    EXPECT_EQ(launcher::decodeScreenPosition(record), QPoint(INT_MAX, INT_MIN));
}

QByteArray stored(int left, int top) { return launcher::encodeScreenPosition({left, top}); }

struct StartCase {
    const char* name;
    std::optional<QByteArray> stored;
    launcher::ScreenLayout screens;
    QPoint expected;
};

const QRect kFullHd(0, 0, 1920, 1080);
const QRect kFullHdPanel(0, 0, 1920, 1040);
const launcher::ScreenLayout kOneScreen{kFullHd, kFullHd, {kFullHd}};
// Its available area is 40 pixels shorter, so a clamped top is 1040 − 354 = 686.
const launcher::ScreenLayout kPanelScreen{kFullHd, kFullHdPanel, {kFullHdPanel}};
const launcher::ScreenLayout kTwoScreens{kFullHd, kFullHd, {kFullHd, QRect(1920, 0, 1280, 1024)}};
// Narrower and shorter than the 90 × 354 bar, so both coordinates fall back to the area's start.
const launcher::ScreenLayout kSmallScreen{QRect(0, 0, 80, 300), QRect(0, 0, 80, 300), {QRect(0, 0, 80, 300)}};

class LauncherStartPositionTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(LauncherStartPositionTest, PlacesTheWholeBarOnAScreen)
{
    EXPECT_EQ(launcher::startPosition(GetParam().stored, GetParam().screens), GetParam().expected);
}

// SecondScreenGone: 2000 clamps to 1920 − 90 = 1830. IntMax: top clamps to 1080 − 354 = 726.
// LeftOfScreen: at −500 the bar shares nothing, so the primary area clamps it to 0. The offset
// primary centres at 1920 + 640 − 45 = 2515, 512 − 177 = 335.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherStartPositionTest,
    ::testing::Values(
        StartCase{"NoneIsCentred", std::nullopt, kOneScreen, {915, 363}},
        StartCase{"ShortIsCentred", stored(100, 200).left(43), kOneScreen, {915, 363}},
        StartCase{"EmptyIsCentred", QByteArray(), kOneScreen, {915, 363}},
        StartCase{"KeptWhenOnScreen", stored(100, 200), kOneScreen, {100, 200}},
        StartCase{"FarBeyondIsClampedAbovePanel", stored(5000, 5000), kPanelScreen, {1830, 686}},
        StartCase{"LeftOfScreen", stored(-500, 100), kOneScreen, {0, 100}},
        StartCase{"OnSecondScreen", stored(2000, 300), kTwoScreens, {2000, 300}},
        StartCase{"AcrossScreensGoesToTheLargerShare", stored(1900, 300), kTwoScreens, {1920, 300}},
        StartCase{"SecondScreenGone", stored(2000, 300), kOneScreen, {1830, 300}},
        StartCase{"IntMin", stored(INT_MIN, INT_MIN), kOneScreen, {0, 0}},
        StartCase{"IntMax", stored(INT_MAX, INT_MAX), kOneScreen, {1830, 726}},
        StartCase{"ScreenSmallerThanBar", stored(50, 50), kSmallScreen, {0, 0}},
        StartCase{"CentredOnAnOffsetPrimary", std::nullopt,
                  launcher::ScreenLayout{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024),
                                         {kFullHd, QRect(1920, 0, 1280, 1024)}},
                  {1920 + 640 - 45, 512 - 177}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherSplash, CentredAcrossAndFourPixelsAboveTheMiddle)
{
    const QPoint topLeft = launcher::splashPosition(kFullHd);
    // The bottom-right corner of a QRect is inclusive: 800 + 319 = 1119 and 416 + 239 = 655.
    EXPECT_EQ(QRect(topLeft, QSize(320, 240)), QRect(QPoint(800, 416), QPoint(1119, 655)));
}

TEST(LauncherProfile, StoresThePositionAndTheMotionByte)
{
    platform::ProfileStore profile(QStringLiteral("LauncherProfileTest"));
    ASSERT_TRUE(launcher::writeDataInMotion(profile));
    EXPECT_EQ(profile.readBinary("Vorandel", "DataInMotion"), QByteArray(1, '\0'));
    // This check expects the test profile to start without a stored position.
    EXPECT_FALSE(launcher::readScreenPosition(profile).has_value());

    ASSERT_TRUE(launcher::storeScreenPosition(profile, {321, 45}));
    // Read back through a second ProfileStore on the same name rather than the one that wrote it.
    const auto record = launcher::readScreenPosition(platform::ProfileStore(QStringLiteral("LauncherProfileTest")));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->size(), 44);
    EXPECT_EQ(launcher::decodeScreenPosition(*record), QPoint(321, 45));
}

} // namespace
