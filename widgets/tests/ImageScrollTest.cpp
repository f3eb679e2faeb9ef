/*
 * Checks scrollLeft, which moves the pixels of a rectangle left by dx within an image and paints
 * the strip they uncover on the right with a fill colour. One parameterised test runs a table of
 * areas and shifts against a numbered image and rebuilds the expected picture pixel by pixel. A
 * second test checks that an RGB32 image scrolls while a greyscale one is left alone.
 */
#include "widgets/ImageScroll.h"
#include "widgets/PictureHandOver.h"

#include <gtest/gtest.h>

using namespace rtChartFramework;

namespace {

constexpr QRgb kFill = 0xFF102030;

// Every pixel says where it stood: red x, green y.
QImage numberedImage(int width, int height)
{
    // Red and green hold x and y, so a pixel taken from the wrong place shows where it came from;
    // this stays unambiguous only below 256 in each direction, which the 14 by 8 image keeps.
    QImage image(width, height, pictureHandOver::kBackingFormat);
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
            // In the InsideTheImage case e spans x 2 to 10 and dx is 3, so x 7 takes the old pixel
            // 10 and x 8 to 10 take the fill.
            if (!e.isEmpty() && e.contains(x, y))
                expected = x + c.dx <= e.right() ? before.pixel(x + c.dx, y) : kFill;
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
}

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
