/*
 * Checks each button image: a 16 by 16 pixmap with transparent corners, a white centre pixel, and
 * the case's disc colour at a point the white mark does not cover.
 */
#include "widgets/ButtonImages.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct ImageCase {
    const char* name;
    QPixmap (*make)();
    // A pixel that only the disc covers, away from the mark and the transparent edge.
    QPoint onDiscOnly; // disc colour there
    QColor disc;
};

class ButtonImage : public ::testing::TestWithParam<ImageCase> {};

// Each channel must be within 7 of the expected colour, so small antialiasing shifts still pass,
// and the pixel must be fully opaque.
bool near(QRgb pixel, const QColor& colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 8 && qAbs(qGreen(pixel) - colour.green()) < 8 &&
           qAbs(qBlue(pixel) - colour.blue()) < 8 && qAlpha(pixel) == 255;
}

} // namespace

TEST_P(ButtonImage, ADiscWithAWhiteMarkOnATransparentGround)
{
    const ImageCase& c = GetParam();
    // The image is converted to ARGB32 so that pixel() returns the alpha that the corner checks
    // read.
    const QImage image = c.make().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
    EXPECT_EQ(image.pixel(8, 8), qRgb(255, 255, 255));
    EXPECT_TRUE(near(image.pixel(c.onDiscOnly), c.disc)) << std::hex << image.pixel(c.onDiscOnly);
}

INSTANTIATE_TEST_SUITE_P(Images, ButtonImage,
                         ::testing::Values(ImageCase{"Start", widgets::startButtonImage, {4, 4}, QColor(36, 160, 60)},
                                           ImageCase{"Stop", widgets::stopButtonImage, {8, 3}, QColor(205, 40, 40)}),
                         [](const auto& info) { return std::string(info.param.name); });
