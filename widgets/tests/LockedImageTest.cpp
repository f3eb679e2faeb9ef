/*
 * Runs the same scrollLeft table on LockedImage::kFormat images, then tests LockedImage, an image
 * made at a size and filled with a colour. Changes go through draw, which hands its callback the
 * pixels, returns the callback's result and calls the optional notice once per draw. read returns
 * a value without a notice, copy gives a separate QImage, and paint draws the image at an offset.
 * The last test races a writing thread against copies to check that each copy shows one whole
 * draw.
 */
#include "widgets/LockedImage.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace rtChartFramework;

namespace {

constexpr QRgb kFill = 0xFF102030;

// Every pixel says where it stood: red x, green y.
QImage numberedImage(int width, int height)
{
    QImage image(width, height, LockedImage::kFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 200));
    return image;
}

struct ScrollCase {
    const char* name;
    QRect area;
    int dx;
    QRect effective; // the area within the image; empty when nothing may change
};

class ScrollLeft : public ::testing::TestWithParam<ScrollCase> {};

} // namespace

TEST_P(ScrollLeft, MovesTheAreaAndFillsTheUncoveredStrip)
{
    const ScrollCase& c = GetParam();
    const QImage before = numberedImage(14, 8);
    QImage image = before;
    scrollLeft(image, c.area, c.dx, QColor::fromRgba(kFill));

    const QRect e = c.effective;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = before.pixel(x, y);
            // With dx 3 in a 9-wide area from x 2, x 7 takes the old pixel at x 10 and x 8 to 10
            // get the fill.
            if (!e.isEmpty() && e.contains(x, y))
                expected = x + c.dx <= e.right() ? before.pixel(x + c.dx, y) : kFill;
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
}

// In ClippedToTheImage the area spans x 9 to 28 and y -3 to 2; cut to the 14 by 8 image it keeps x
// 9 to 13 and y 0 to 2, which is QRect(9, 0, 5, 3).
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollLeft,
    ::testing::Values(ScrollCase{"InsideTheImage", QRect(2, 1, 9, 5), 3, QRect(2, 1, 9, 5)},
                      ScrollCase{"ByOnePixel", QRect(0, 0, 14, 8), 1, QRect(0, 0, 14, 8)},
                      ScrollCase{"ByTheWholeWidth", QRect(2, 1, 9, 5), 9, QRect(2, 1, 9, 5)},
                      ScrollCase{"BeyondTheWidth", QRect(2, 1, 9, 5), 40, QRect(2, 1, 9, 5)},
                      ScrollCase{"ZeroChangesNothing", QRect(2, 1, 9, 5), 0, QRect()},
                      ScrollCase{"NegativeChangesNothing", QRect(2, 1, 9, 5), -4, QRect()},
                      ScrollCase{"ClippedToTheImage", QRect(9, -3, 20, 6), 2, QRect(9, 0, 5, 3)},
                      ScrollCase{"OutsideTheImage", QRect(20, 0, 5, 5), 2, QRect()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollLeftFormats, RgbImagesScrollAndOtherDepthsAreLeftAlone)
{
    QImage rgb = numberedImage(6, 2).convertToFormat(QImage::Format_RGB32);
    scrollLeft(rgb, rgb.rect(), 2, Qt::white);
    EXPECT_EQ(rgb.pixel(0, 1), qRgb(2, 1, 200));
    EXPECT_EQ(rgb.pixel(5, 1), qRgb(255, 255, 255));

    QImage grey(6, 2, QImage::Format_Grayscale8);
    grey.fill(7);
    const QImage before = grey;
    scrollLeft(grey, grey.rect(), 2, Qt::white);
    EXPECT_EQ(grey, before);
}

TEST(LockedImage, StartsFilledAndDrawsUnderItsLock)
{
    int notices = 0;
    // The third argument is the notice; the test expects it to be called once for each draw.
    LockedImage image(QSize(8, 4), QColor::fromRgba(kFill), [&] { ++notices; });
    EXPECT_EQ(image.size(), QSize(8, 4));
    QImage copy = image.copy();
    EXPECT_EQ(copy.format(), LockedImage::kFormat);
    EXPECT_EQ(copy.pixel(7, 3), kFill);

    const int width = image.draw([](QImage& pixels) {
        pixels.setPixel(1, 1, qRgb(255, 0, 0));
        return pixels.width();
    });
    EXPECT_EQ(width, 8);
    image.draw([](QImage& pixels) { pixels.setPixel(2, 1, qRgb(0, 255, 0)); });
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(image.read([](const QImage& pixels) { return pixels.pixel(2, 1); }), qRgb(0, 255, 0));
    EXPECT_EQ(notices, 2); // reading is no change

    // The copy taken before the draws is its own.
    EXPECT_EQ(copy.pixel(1, 1), kFill);
    copy = image.copy();
    EXPECT_EQ(copy.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(copy.pixel(2, 1), qRgb(0, 255, 0));

    QImage target(12, 8, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Drawn at (3, 2), the 8 by 4 image covers x 3 to 10 and y 2 to 5: its red (1, 1) lands on (4,
    // 3), (2, 2) stays white, and (10, 5) is its fill corner (7, 3).
    image.paint(painter, QPointF(3, 2));
    painter.end();
    EXPECT_EQ(target.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(10, 5), kFill);
}

TEST(LockedImage, ACopyNeverShowsHalfADraw)
{
    // No notice is given here, so draws change the pixels without any callback.
    LockedImage image(QSize(64, 32), Qt::white);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            const QColor colour = (i % 2) ? QColor(Qt::red) : QColor(Qt::blue);
            // Row by row, so an unlocked reader would see two colours.
            image.draw([&](QImage& pixels) {
                for (int y = 0; y < pixels.height(); ++y)
                    for (int x = 0; x < pixels.width(); ++x)
                        pixels.setPixel(x, y, colour.rgba());
            });
        }
        done = true;
    });
    int copies = 0;
    // Keeps copying until the writer is done and at least one copy was checked, so the test checks
    // something even if the writer finishes first.
    while (!done.load() || copies == 0) {
        const QImage copy = image.copy();
        const QRgb first = copy.pixel(0, 0);
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x)
                ASSERT_EQ(copy.pixel(x, y), first) << "copy " << copies;
        ++copies;
    }
    writer.join();
    // The 400th draw has i 399, which is odd, so the image ends red.
    EXPECT_EQ(image.copy().pixel(5, 5), QColor(Qt::red).rgba());
}
