/*
 * Checks the slider bar in two ways. Parameterised cases compare the erase, cap and body
 * rectangles that sliderBarShapes returns for a bar rectangle and value against fixed
 * expectations. A paint test draws a bar onto a black image and samples pixels: green along the
 * body, white across the erased area to its right, and black outside the erase box.
 */
#include "widgets/Palette.h"
#include "widgets/SliderBar.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using rtChartFramework::sliderBarShapes;

namespace {

struct BarCase {
    const char* name;
    platform::WinRect bar;
    int value;
    QRect erase, leftCap, rightCap, body;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const BarCase& c, std::ostream* out) { *out << c.name; }

class SliderBarShapesTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(SliderBarShapesTest, FollowTheBarArithmetic)
{
    const BarCase& c = GetParam();
    const auto shapes = sliderBarShapes(c.bar, c.value);
    EXPECT_EQ(shapes.erase, c.erase);
    EXPECT_EQ(shapes.leftCap, c.leftCap);
    EXPECT_EQ(shapes.rightCap, c.rightCap);
    EXPECT_EQ(shapes.body, c.body);
}

// The monitor's bars (W 122, H 6: 6 pixels a step) and the confidence window's (W 142 and 149:
// 7 pixels a step, the remainder of W / 20 dropped).
INSTANTIATE_TEST_SUITE_P(
    Bars, SliderBarShapesTest,
    ::testing::Values(BarCase{"MonitorScaleAt10", {24, 50, 148, 58}, 10, QRect(81, 48, 68, 10), QRect(24, 50, 6, 6),
                              QRect(78, 50, 6, 6), QRect(27, 50, 54, 6)},
                      BarCase{"MonitorNeighboursAt1", {169, 50, 293, 58}, 1, QRect(172, 48, 122, 10),
                              QRect(169, 50, 6, 6), QRect(169, 50, 6, 6), QRect(172, 50, 0, 6)},
                      BarCase{"SevenPixelStepsAt20", {0, 0, 144, 8}, 20, QRect(137, -2, 8, 10), QRect(0, 0, 6, 6),
                              QRect(134, 0, 6, 6), QRect(3, 0, 134, 6)}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(SliderBar, PaintsAGreenCapsuleAndWipesWhatLayRightOfIt)
{
    QImage image(320, 80, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        rtChartFramework::DrawSliderBar(painter, {24, 50, 148, 58}, 10);
    }
    const QRgb green = rtChartFramework::kBarGreen;
    // Row 53 lies inside the bar's rows 50 to 55, and x 30 to 78 stays within the body and caps.
    for (int x = 30; x <= 78; ++x)
        EXPECT_EQ(image.pixel(x, 53), green) << x;
    // Starts at 86, past the right cap at 78 to 83, and stops inside the erase box's right edge at
    // 148.
    for (int x = 86; x < 149; ++x)
        EXPECT_EQ(image.pixel(x, 53), rtChartFramework::kWhite) << x;
    // Nothing outside the erase box is touched.
    EXPECT_EQ(image.pixel(150, 53), qRgb(0, 0, 0));
    // Row 46 is above the erase box, which starts at row 48.
    EXPECT_EQ(image.pixel(100, 46), qRgb(0, 0, 0));
}

} // namespace
