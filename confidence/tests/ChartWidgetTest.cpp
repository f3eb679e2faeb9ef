// The strip chart's pixels (an offscreen grab, dialog coordinates) and its use from threads.
#include "confidence/ui/CConfidenceChart.h"
#include "platform/testing/Wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace confidence;

namespace {

// These two colours are matched exactly: kPurple at point pixels and kRed along the base line at y
// 357.
constexpr QRgb kPurple = 0xFF8C4796;
constexpr QRgb kRed = 0xFFFF0000;

// Matches any shade whose red and blue each exceed green by more than 15. Used along lines, where
// a pixel need not be exactly kPurple.
bool purplish(QRgb p) { return qRed(p) - qGreen(p) > 15 && qBlue(p) - qGreen(p) > 15; }

class ChartWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 500);
        // The chart gets the window's background colour, and uncovered pixels are later compared
        // with it.
        background = window.palette().color(QPalette::Window);
        chart = new CConfidenceChart(background, &window);
        window.show();
        // Waits until the window is exposed so that grabs see painted content.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    }
    // The chart as the window shows it, read in dialog coordinates.
    QRgb at(const QImage& image, int x, int y) const
    {
        // Grab coordinates start at the chart's own corner, so dialog coordinates are shifted by
        // kX and kY.
        return image.pixel(x - CConfidenceChart::kX, y - CConfidenceChart::kY);
    }
    QImage grabbed()
    {
        // Pending events are processed first so that the grab shows the latest points.
        QApplication::processEvents();
        return chart->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    bool anyPurple(const QImage& image, int x0, int x1, int y0, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (purplish(at(image, x, y)))
                    return true;
        return false;
    }

    QWidget window;
    QColor background;
    CConfidenceChart* chart = nullptr;
};

} // namespace

TEST_F(ChartWidget, CoversItsStripOfTheDialog)
{
    // The chart spans x 26 to 336 and y 258 to 359. That is kLeft up to kScrollRight, and two rows
    // above kTop.
    EXPECT_EQ(chart->geometry(), QRect(26, 258, 311, 102));
    const QImage image = grabbed();
    // The base line is red from x 26 to 330. From x 333 on, the pixels are background.
    EXPECT_EQ(at(image, 100, 357), kRed);
    EXPECT_EQ(at(image, 26, 357), kRed);
    EXPECT_EQ(at(image, 330, 357), kRed);
    EXPECT_EQ(at(image, 100, 356), background.rgba());
    EXPECT_EQ(at(image, 333, 357), background.rgba());
}

TEST_F(ChartWidget, OnePointOnAFreshChart)
{
    chart->AddPoint(0.5);
    const QImage image = grabbed();
    // Weight 0.5 gives y 342.24, so the point's pixel is at (30, 342).
    EXPECT_EQ(at(image, 30, 342), kPurple);
    EXPECT_EQ(at(image, 100, 357), kRed);
    EXPECT_EQ(chart->state().lastX, 30.0f);
    // The line from the base line's start climbs to it.
    EXPECT_TRUE(anyPurple(image, 27, 29, 345, 355));
    // A repaint shows the same.
    window.repaint();
    // After a forced repaint the grab must match the first one pixel for pixel.
    EXPECT_EQ(grabbed(), image);
}

TEST_F(ChartWidget, EightyPointsScrollTheOldestOut)
{
    // This point is near y 292.9. Five scrolls of 4 pixels move it from x 30 to x 10, left of the
    // chart, so rows 280 to 300 hold no purple.
    chart->AddPoint(2.0); // the only point at its height
    for (int n = 2; n <= 80; ++n)
        chart->AddPoint(0.5);
    const QImage image = grabbed();
    EXPECT_EQ(chart->state().lastX, 326.0f);
    // The newest point is at 326 and the one before it has scrolled to 322, both at the height for
    // 0.5.
    EXPECT_EQ(at(image, 326, 342), kPurple);
    EXPECT_EQ(at(image, 322, 342), kPurple);
    EXPECT_FALSE(anyPurple(image, 26, 336, 280, 300));
    // The strip the scroll uncovered is the dialog's background, and the base line is whole.
    for (int y = CConfidenceChart::kY; y < 360; ++y)
        for (int x = 333; x <= 336; ++x)
            ASSERT_EQ(at(image, x, y), background.rgba()) << x << "," << y;
    // The base line stays whole through every scroll.
    for (int x = 26; x <= 330; ++x)
        ASSERT_EQ(at(image, x, 357), kRed) << x;
}

TEST_F(ChartWidget, DotsAtTheTopScrollWithTheRest)
{
    // Weight 5.0 clamps to 3.0 (y 260), so the dots cover rows 258 to 261.
    for (int n = 0; n < 10; ++n)
        chart->AddPoint(5.0);
    EXPECT_TRUE(anyPurple(grabbed(), 26, 336, 258, 261));
    // The 90 points give 15 scrolls of 4 pixels, which moves the tenth point from x 66 to x 6.
    for (int n = 0; n < 80; ++n)
        chart->AddPoint(0.5);
    EXPECT_FALSE(anyPurple(grabbed(), 26, 336, 258, 261));
}

TEST_F(ChartWidget, PointsFromTwoThreadsEachStandWhole)
{
    std::atomic<bool> done{false};
    // Two threads add 200 points each while a third keeps reading picture().
    const auto feed = [&](double weight) {
        for (int n = 0; n < 200; ++n)
            chart->AddPoint(weight);
    };
    std::thread one(feed, 0.5);
    std::thread two(feed, 2.0);
    std::thread painter([&] {
        while (!done.load())
            (void)chart->picture();
    });
    one.join();
    two.join();
    done = true;
    painter.join();
    QApplication::processEvents();
    // With 400 points the chart has scrolled, so lastX must be 326.
    EXPECT_EQ(chart->state().lastX, 326.0f);
    const float lastY = chart->state().lastY;
    // lastY must equal one thread's height exactly, and a point must be drawn there at x 326.
    EXPECT_TRUE(lastY == chartY(0.5) || lastY == chartY(2.0));
    EXPECT_EQ(at(grabbed(), 326, int(lastY)), kPurple);
}
