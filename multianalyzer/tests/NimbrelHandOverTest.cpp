// What a run hands to Nimbrel's window from its own thread: notices shown as toasts on the
// window's thread (none once closing has begun), a recorder that did not open turned off,
// and the overlay's lines, of which only the latest reach the overlay.
#include "multianalyzer/tests/NimbrelTestSupport.h"

#include "multianalyzer/ui/CDisplayOnDesktop.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QPushButton>

#include <thread>

#include <gtest/gtest.h>

using namespace nimbrel::testing;

namespace {

constexpr std::uint32_t kRed = 0x000000FF;  // COLORREF of RGB(255, 0, 0)
constexpr std::uint32_t kBlue = 0x00FF0000; // RGB(0, 0, 255)

bool hasOpaquePixel(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

nimbrel::OverlayLines oneLine(std::uint32_t dot)
{
    return {nimbrel::OverlayLine{QStringLiteral("/c/face.xml 1.2500 sf 1.10 n 3"), dot, true}};
}

} // namespace

TEST_F(NimbrelWindow, RunNoticesBecomeToastsOnTheWindowsThread)
{
    std::thread run([this] {
        dialog->runNotice(QStringLiteral("No can do! Cascade One does not load."), 2000);
        dialog->runNotice(QStringLiteral("End Of Source Data"), 4000);
    });
    run.join();
    EXPECT_TRUE(hook.toasts.empty()); // posted, not shown from the run's thread
    VORANDEL_WAIT_UNTIL(hook.toasts.size() == 2);
    EXPECT_EQ(hook.toasts[0].text, "No can do! Cascade One does not load.");
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(hook.toasts[1].text, "End Of Source Data");
    EXPECT_EQ(hook.toasts[1].durationMs, 4000);
    EXPECT_FALSE(dialog->liveSettings().recorder); // an ordinary notice leaves the recorder alone
}

TEST_F(NimbrelWindow, NoRunNoticeIsShownOnceClosingHasBegun)
{
    dialog->runNotice(QStringLiteral("End Of Source Data"), 4000);
    control<QPushButton>(*dialog, "2")->click();
    dialog->runNotice(QStringLiteral("End Of Source Data"), 4000);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.toasts.empty());

    // One still on its way when the window is gone is dropped with it.
    dialog->runNotice(QStringLiteral("End Of Source Data"), 4000);
    dialog.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(NimbrelWindow, ARecorderThatDoesNotOpenIsTurnedOff)
{
    click(1112);
    ASSERT_TRUE(dialog->liveSettings().recorder);
    ASSERT_EQ(dialog->bitmapOf(1112), 133);
    dialog->runNotice(QStringLiteral("No can do! Cannot record to /nowhere."), 2000, true);
    VORANDEL_WAIT_UNTIL(hook.toasts.size() == 2);
    EXPECT_EQ(hook.toasts[1].text, "No can do! Cannot record to /nowhere.");
    EXPECT_EQ(hook.toasts[1].durationMs, 2000);
    EXPECT_FALSE(dialog->liveSettings().recorder);
    EXPECT_EQ(dialog->bitmapOf(1112), 132);
    // The next press turns it on again, as from off.
    click(1112);
    EXPECT_TRUE(dialog->liveSettings().recorder);
    EXPECT_EQ(hook.toasts.back().text, "Nimbrel Recorder is Active");
}

TEST_F(NimbrelWindow, TheOverlayShowsOnlyTheLatestLinesOfTheRun)
{
    QuietOffscreenWarnings quiet;
    click(1121);
    nimbrel::CDisplayOnDesktop* overlay = dialog->overlay();
    ASSERT_NE(overlay, nullptr);

    // Many frames' lines while the window's thread is busy: the last list is the one shown.
    std::thread run([this] {
        for (int i = 0; i < 200; ++i)
            dialog->runOverlayLines(oneLine(kRed));
        dialog->runOverlayLines(oneLine(kBlue));
    });
    run.join();
    EXPECT_EQ(opaquePixels(overlay->image()), 0); // handed over on the window's thread only
    VORANDEL_WAIT_UNTIL(hasOpaquePixel(overlay->image(), qRgb(0, 0, 255)));
    EXPECT_FALSE(hasOpaquePixel(overlay->image(), qRgb(255, 0, 0)));

    // A frame without detections empties the overlay.
    dialog->runOverlayLines({});
    VORANDEL_WAIT_UNTIL(opaquePixels(overlay->image()) == 0);

    // Lines arriving after data to desktop was turned off go nowhere; a new overlay starts empty.
    dialog->runOverlayLines(oneLine(kBlue));
    click(1121);
    EXPECT_EQ(dialog->overlay(), nullptr);
    QCoreApplication::processEvents();
    click(1121);
    ASSERT_NE(dialog->overlay(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(opaquePixels(dialog->overlay()->image()), 0);
}
