// The splash logo and the launcher's artwork.
#include "launcher/core/LauncherItems.h"
#include "launcher/ui/Artwork.h"
#include "launcher/ui/CDrawLogo.h"
#include "platform/testing/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LauncherArtwork, EachIconHasItsDrawnSizeAndAlphaAndNoBlackPixel)
{
    // Registers the resources before any ":/launcher/" path is loaded.
    launcher::registerArtwork();
    for (const auto& item : launcher::launcherItems()) {
        SCOPED_TRACE(item.label);
        const QImage icon(QString::fromLatin1(item.icon));
        ASSERT_FALSE(icon.isNull());
        // The icon matches its drawn rectangle, so the bar paints it unscaled.
        EXPECT_EQ(icon.size(), item.drawn.size());
        EXPECT_TRUE(icon.hasAlphaChannel());
        // Over black, a visible pixel must stay visible: the bar takes pure black as a gap.
        const QImage argb = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int visible = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = argb.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                ++visible;
                // After premultiplying, a faint pixel can round to zero in every channel; such a
                // pixel would be drawn as pure black.
                EXPECT_GT(qRed(p) + qGreen(p) + qBlue(p), 0) << x << "," << y;
            }
        }
        // More than half the pixels must be visible: for a 40 × 40 icon, over 800.
        EXPECT_GT(visible, icon.width() * icon.height() / 2);
    }
}

TEST(LauncherArtwork, LogoIs320By240WithoutAlpha)
{
    launcher::registerArtwork();
    const QImage logo(":/launcher/150.png");
    EXPECT_EQ(logo.size(), QSize(320, 240));
    EXPECT_FALSE(logo.hasAlphaChannel());
}

// The splash keeps the clicks on it: a window the mouse passes through would give them to
// the bar beneath, which starts the program under the pointer.
TEST(LauncherSplash, StaysOnTopWithoutFocusAndTakesTheMouseAtItsPlace)
{
    // QPointer lets later checks see whether the widget has been deleted.
    QPointer<CDrawLogo> logo = new CDrawLogo;
    const Qt::WindowFlags flags = logo->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(logo->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(logo->size(), QSize(320, 240));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The same rule as splashPosition.
    EXPECT_EQ(logo->pos(), QPoint(screen.x() + screen.width() / 2 - 160, screen.y() + screen.height() / 2 - 124));
    delete logo;
}

TEST(LauncherSplash, ShowsTheLogoAndAClickLeavesItOpen)
{
    // A long lifetime keeps the splash up through the click and the grab.
    QPointer<CDrawLogo> logo = new CDrawLogo(60000);
    logo->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(logo, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QTest::mouseClick(logo, Qt::LeftButton, {}, QPoint(10, 10));
    // Lets the click be handled before the checks that the splash is still there.
    QCoreApplication::processEvents();
    ASSERT_FALSE(logo.isNull());
    EXPECT_TRUE(logo->isVisible());

    const QImage shown = logo->grab().toImage();
    // QImage equality also compares the format, so the expected logo is converted to the grabbed
    // one's format first.
    const QImage expected = QImage(":/launcher/150.png").convertToFormat(shown.format());
    EXPECT_EQ(shown, expected);
    delete logo;
}

TEST(LauncherSplash, ClosesAndDeletesItselfWhenItsTimeIsUp)
{
    QPointer<CDrawLogo> logo = new CDrawLogo(20);
    logo->show();
    // The pointer turns null only once the widget has actually been deleted.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return logo.isNull(); }, "the splash is gone"));

    QPointer<CDrawLogo> second = new CDrawLogo;
    second->show();
    // Ends the splash without waiting for its timer.
    second->expireNow();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return second.isNull(); }, "the second splash is gone"));
}

} // namespace
