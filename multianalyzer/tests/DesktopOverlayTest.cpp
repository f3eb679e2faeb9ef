// The desktop overlay: its lines and dots on the backing image, its place and its drag.
#include "multianalyzer/ui/CDisplayOnDesktop.h"
#include "multianalyzer/tests/NimbrelTestSupport.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using nimbrel::CDisplayOnDesktop;
using nimbrel::testing::opaquePixels;
using nimbrel::OverlayLine;

constexpr std::uint32_t kPurple = 13000826; // RGB(122, 96, 198) as COLORREF
constexpr std::uint32_t kGreen = 564754;    // RGB(18, 158, 8)
constexpr std::uint32_t kBlue = 10375688;   // RGB(8, 82, 158)

// Pixels in the row band [top, top + 12) right of x 29 whose colour is `text` and opaque.
int textPixels(const QImage& image, int top, QRgb text)
{
    int count = 0;
    for (int y = top; y < top + 12; ++y)
        for (int x = 29; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Masking with 0xFFFFFF drops the alpha byte on both sides, so only red, green and
            // blue are compared; alpha is checked separately as fully opaque.
            if (qAlpha(p) == 255 && (p & 0xFFFFFF) == (text & 0xFFFFFF))
                ++count;
        }
    return count;
}

class DesktopOverlay : public ::testing::Test {
protected:
    // Declared before the overlay, so warnings from making the window are already quieted: members
    // are built in declaration order.
    QuietOffscreenWarnings quiet;
    // Each test gets a fresh overlay at (100, 80).
    std::unique_ptr<CDisplayOnDesktop> overlay = std::make_unique<CDisplayOnDesktop>(QPoint(100, 80));
};

TEST_F(DesktopOverlay, IsAFramelessTopMost640By480WindowAtItsPlace)
{
    EXPECT_EQ(overlay->size(), QSize(640, 480));
    EXPECT_EQ(overlay->pos(), QPoint(100, 80));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TranslucentBackground));
    // A new overlay has no opaque pixel, so the desktop shows through all of it.
    EXPECT_EQ(opaquePixels(overlay->image()), 0);
}

TEST_F(DesktopOverlay, ThreeLinesGiveTextInTheirRowsAndOpaqueDotsInTheSlotColours)
{
    overlay->ShowLines({{" first 0.5000 sf 1.05 n 3", kPurple, true},
                        {" second 0.1000 sf 1.05 n 3", kGreen, true},
                        {" third -0.4000 sf 1.10 n 2", kBlue, true}});
    const QImage& image = overlay->image();
    // Each line's text band starts 12 rows below the previous one, from row 18: rows 18, 30 and
    // 42.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(textPixels(image, 18 + 12 * i, qRgb(255, 255, 255)), 10) << "line " << i;
    // The dot at x 20 sits in each line's band, at rows 24, 36 and 48, drawn in that line's
    // colour.
    EXPECT_EQ(image.pixel(20, 24), qRgb(122, 96, 198));
    EXPECT_EQ(image.pixel(20, 36), qRgb(18, 158, 8));
    EXPECT_EQ(image.pixel(20, 48), qRgb(8, 82, 158));
    // Nothing above the first line and left of the dots.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
    // The left 15 columns stay clear on every row, so the dots lie at x 15 or further right.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST_F(DesktopOverlay, AFrameWithoutLinesLeavesEveryPixelTransparent)
{
    overlay->ShowLines({{" one 0.5000 sf 1.05 n 3", kPurple, true}});
    ASSERT_GT(opaquePixels(overlay->image()), 0);
    // An empty list must clear the earlier frame, not leave it under nothing.
    overlay->ShowLines({});
    EXPECT_EQ(opaquePixels(overlay->image()), 0);
}

TEST_F(DesktopOverlay, TextIsWhiteOrNearBlack)
{
    // The third field picks the text colour: false gives near black (3, 3, 3), true gives white,
    // and never both in one line.
    overlay->ShowLines({{" line 0.5000 sf 1.05 n 3", kPurple, false}});
    EXPECT_GT(textPixels(overlay->image(), 18, qRgb(3, 3, 3)), 10);
    EXPECT_EQ(textPixels(overlay->image(), 18, qRgb(255, 255, 255)), 0);
    overlay->ShowLines({{" line 0.5000 sf 1.05 n 3", kPurple, true}});
    EXPECT_GT(textPixels(overlay->image(), 18, qRgb(255, 255, 255)), 10);
    EXPECT_EQ(textPixels(overlay->image(), 18, qRgb(3, 3, 3)), 0);
}

TEST_F(DesktopOverlay, LinesBelowTheOverlayAreCutOff)
{
    // Sixty lines at 12 rows each would reach far below the 480 rows of the image.
    nimbrel::OverlayLines many(60, OverlayLine{" a line 0.5000 sf 1.05 n 3", kGreen, true});
    overlay->ShowLines(many);
    const QImage& image = overlay->image();
    // Line 38's dot (475 to 484) is cut at the bottom edge; the image keeps its size.
    EXPECT_EQ(image.pixel(20, 478), qRgb(18, 158, 8));
    EXPECT_EQ(image.size(), QSize(640, 480));
}

TEST_F(DesktopOverlay, DraggingMovesTheWindowByTheMouseTravel)
{
    const QPoint start = overlay->pos();
    // Each event carries the local position and its global equivalent from mapToGlobal at the time
    // it is sent, so positions are reckoned against wherever the window is then.
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(overlay->mapToGlobal(local)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(overlay.get(), &event);
    };
    send(QEvent::MouseButtonPress, {50, 60}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeAllCursor);
    // Moving 100 pixels right with the left button held drags the window by the same 100 pixels.
    send(QEvent::MouseMove, {150, 60}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(overlay->pos(), start + QPoint(100, 0));
    // The mouse is now at (50, 60) of the moved window again.
    send(QEvent::MouseButtonRelease, {50, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(overlay->pos(), start + QPoint(100, 0));
    EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
    // Moves after the release do not drag.
    send(QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(overlay->pos(), start + QPoint(100, 0));
}

TEST(DesktopOverlayPlace, ANewOverlayAppearsAtTheMainWindowPlusSevenAndThirty)
{
    QuietOffscreenWarnings quiet;
    QWidget mainWindow;
    // The expected place is taken from frameGeometry, the top left including any window frame,
    // plus (7, 30).
    mainWindow.setGeometry(200, 150, 990, 585);
    mainWindow.show();
    const QPoint place = CDisplayOnDesktop::placeFor(mainWindow);
    EXPECT_EQ(place, mainWindow.frameGeometry().topLeft() + QPoint(7, 30));

    auto* first = new CDisplayOnDesktop(place, &mainWindow);
    EXPECT_EQ(first->pos(), place);
    // Dragging the first overlay away must not change where the next one opens.
    first->move(first->pos() + QPoint(100, 0)); // dragged away
    QPointer<CDisplayOnDesktop> gone(first);
    delete first;
    EXPECT_TRUE(gone.isNull());
    // The second overlay opens at the first one's place again, because placeFor depends only on
    // the main window.
    auto* second = new CDisplayOnDesktop(CDisplayOnDesktop::placeFor(mainWindow), &mainWindow);
    EXPECT_EQ(second->pos(), place);
}

TEST(DesktopOverlayFont, LinesUseTheCondensedSemiBoldFace)
{
    QuietOffscreenWarnings quiet;
    CDisplayOnDesktop overlay(QPoint(0, 0));
    const QFontInfo info(overlay.lineFont());
    // startsWith also accepts families reported with a suffix after the base name.
    EXPECT_TRUE(info.family().startsWith("DejaVu Sans")) << info.family().toStdString();
    EXPECT_EQ(info.styleName(), "Condensed Bold") << info.styleName().toStdString();
    EXPECT_EQ(overlay.lineFont().pixelSize(), 11); // 8 points at 96 DPI
    EXPECT_EQ(overlay.lineFont().weight(), QFont::DemiBold);
}

} // namespace
