/*
 * Tests the single-needle meter. meterGeometry derives the height, dial centre, radii, font size
 * and needle size from a width. meterTicks, the label functions and needleAngle turn that geometry
 * and a MeterScale into ticks, label texts and places, and a needle angle; restNeedle,
 * restNeedleBox and needleAt give the needle's corners at rest and turned about its pivot. The
 * CMeterChart tests check how the widget fixes its rectangle and name, that a set value survives
 * repaints, and how bad values, a zero step and tiny rectangles are painted.
 */
#include "widgets/CMeterChart.h"
#include "widgets/GdiPlusText.h"

#include "WidgetTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace rtChartFramework;

namespace {

double length(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// Compares each coordinate on its own within the tolerance, 1e-3 unless one is given.
void expectNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

} // namespace

TEST(MeterGeometry, AnalyzerAndPerformanceWindowSizes)
{
    struct Case {
        int width, height, radius, cx;
        double cy;
        int r92, r95, font;
        double needleWidth, needleHeight;
    };
    // The needle sizes are the 205 by 36 needle image scaled by radius / 207: for radius 76, 205 *
    // 76 / 207 is 75.27 and 36 * 76 / 207 is 13.22.
    const Case cases[] = {
        {160, 123, 76, 78, 99.35, 69, 72, 9, 75.27, 13.22},
        {190, 146, 91, 93, 118.47, 83, 86, 10, 90.12, 15.83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const MeterGeometry g = meterGeometry(c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.radius, c.radius);
        EXPECT_EQ(g.cx, c.cx);
        EXPECT_NEAR(g.cy, c.cy, 0.005);
        EXPECT_EQ(g.r92, c.r92);
        EXPECT_EQ(g.r95, c.r95);
        EXPECT_EQ(g.fontPixels, c.font);
        EXPECT_DOUBLE_EQ(g.scale, c.radius / 207.0);
        EXPECT_NEAR(g.needleWidth, c.needleWidth, 0.005);
        EXPECT_NEAR(g.needleHeight, c.needleHeight, 0.005);
    }
}

TEST(MeterGeometry, TicksRunFromTheRimInwards)
{
    const MeterGeometry g = meterGeometry(160);
    const std::vector<MeterTick> ticks = meterTicks(g);
    // Two halves of 25 ticks each, 3.6 degrees (0.0628318 radians) apart, from 3.6 to 90 degrees;
    // left-half points lie at cx minus cos times radius and cy minus sin times radius, cut to
    // ints.
    ASSERT_EQ(ticks.size(), 50u);
    // Tick 1 of the left half is long, 3.6 degrees above the left end.
    EXPECT_EQ(ticks[0].outer, QPoint(static_cast<int>(78 - std::cos(0.0628318) * 76), static_cast<int>(g.cy - std::sin(0.0628318) * 76)));
    EXPECT_EQ(ticks[0].inner.x(), static_cast<int>(78 - std::cos(0.0628318) * 69));
    // Tick 2 is short (r95), tick 5 long (r92).
    EXPECT_EQ(ticks[1].inner.x(), static_cast<int>(78 - std::cos(2 * 0.0628318) * 72));
    EXPECT_EQ(ticks[4].inner.x(), static_cast<int>(78 - std::cos(5 * 0.0628318) * 69));
    // Both halves draw the 90-degree tick; cos(90 degrees) is a hair above 0 with the dial's
    // pi, so the cut puts the left half's one pixel column left of the right half's.
    EXPECT_EQ(ticks[24].outer, QPoint(77, static_cast<int>(g.cy - 76)));
    EXPECT_EQ(ticks[49].outer, QPoint(78, static_cast<int>(g.cy - 76)));
    // The right half starts at index 25 and mirrors the left around cx by adding the cosine term.
    EXPECT_EQ(ticks[25].outer.x(), static_cast<int>(78 + std::cos(0.0628318) * 76));
}

TEST(MeterLabels, ReadFromMinimumOverTheTopToMaximum)
{
    struct Case {
        MeterScale scale;
        QStringList left, right;
    };
    // Left labels are the minimum plus 0 to 5 steps and right labels count down from the minimum
    // plus 10 steps: with minimum 0.05 and step 0.01 the right side starts at .15.
    const Case cases[] = {
        {MeterScale::fromMinimumAndStep(0.05, 0.01), {".05", ".06", ".07", ".08", ".09", ".10"},
         {".15", ".14", ".13", ".12", ".11"}},
        {MeterScale::fromMinimumAndStep(2, 1), {"2", "3", "4", "5", "6", "7"}, {"12", "11", "10", "9", "8"}},
        {MeterScale::percent(), {"0", "10", "20", "30", "40", "50"}, {"100", "90", "80", "70", "60"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(meterLeftLabels(c.scale), c.left);
        EXPECT_EQ(meterRightLabels(c.scale), c.right);
    }
    EXPECT_EQ(meterLabel(0.0, false), ".00");
    EXPECT_EQ(meterLabel(0.0, true), "0");
    // 7.9 shows as 7, so this form cuts off the fraction rather than rounding it.
    EXPECT_EQ(meterLabel(7.9, false), "7");
}

TEST(MeterLabels, PositionsFollowTheirNumber)
{
    const MeterGeometry g = meterGeometry(160);
    const QSizeF size(15.5, 10.35);
    const double a1 = 3.6 * 3.1415926 / 180;
    const int x1 = static_cast<int>(78 - std::cos(a1) * 69), y1 = static_cast<int>(g.cy - std::sin(a1) * 69);
    EXPECT_EQ(leftLabelPosition(g, 0, size), QPoint(x1, y1));
    const double a5 = 5 * a1;
    const int x5 = static_cast<int>(78 - std::cos(a5) * 69), y5 = static_cast<int>(g.cy - std::sin(a5) * 69);
    // Label 1 stands at the fifth tick, 18 degrees, and is raised by half of 95 % of its height:
    // 10.35 * 0.95 * 0.5 is about 4.92 pixels.
    EXPECT_EQ(leftLabelPosition(g, 1, size), QPoint(x5, static_cast<int>(y5 - 10.35 * 0.95 * 0.5)));
    // The top label is centred over the 90-degree tick (at x 77, see the ticks).
    EXPECT_EQ(leftLabelPosition(g, 5, size).x(), static_cast<int>(77 - (15.5 - 2) * 0.5));
    // The first right label ends at its tick.
    const int rx1 = static_cast<int>(78 + std::cos(a1) * 69);
    // Right labels are numbered from 1, and the first one starts its text width left of its tick
    // point, so its text ends on the tick.
    EXPECT_EQ(rightLabelPosition(g, 1, size), QPoint(static_cast<int>(rx1 - 15.5), y1));
    EXPECT_EQ(labelOffsetFor(size), 11);
}

TEST(MeterAngles, ValuesTurnTheNeedleAcrossHalfACircle)
{
    const MeterScale scale = MeterScale::fromMinimumAndStep(0.05, 0.01);
    const MeterScale neighbours = MeterScale::fromMinimumAndStep(2, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        MeterScale scale;
        double value;
        double angle;
    };
    // The angle is the value's share of ten steps above the minimum, times 180, held between 0 and
    // 180: (0.08 - 0.05) / 0.1 * 180 is 54 and (7 - 2) / 10 * 180 is 90; NaN and minus infinity
    // rest at 0.
    const Case cases[] = {
        {scale, 0.08, 54},       {scale, 0.05, 0},         {scale, 0.15, 180},     {scale, -3, 0},
        {scale, 7, 180},         {scale, nan, 0},          {scale, inf, 180},      {scale, -inf, 0},
        {neighbours, 12, 180},   {neighbours, 2, 0},       {neighbours, 7, 90},    {MeterScale::percent(), 50, 90},
        {MeterScale::percent(), 100, 180}, {MeterScale::percent(), -1, 0}, {MeterScale::percent(), 1e300, 180},
    };
    for (const Case& c : cases) {
        const std::optional<double> angle = needleAngle(c.scale, c.value);
        ASSERT_TRUE(angle.has_value()) << c.value;
        EXPECT_NEAR(*angle, c.angle, 1e-9) << c.value;
    }
    // A zero or negative step gives no angle at all.
    EXPECT_FALSE(needleAngle(MeterScale::fromMinimumAndStep(3, 0), 4).has_value());
    EXPECT_FALSE(needleAngle(MeterScale::fromMinimumAndStep(3, -1), 4).has_value());
}

TEST(MeterNeedle, RestAndTurnedCornersFollowTheNeedleBox)
{
    const MeterGeometry g = meterGeometry(160);
    const int offset = 11; // injected: no font involved
    const double s = 76 / 207.0, nw = 205 * s, nh = 36 * s;

    const NeedleCorners rest = restNeedle(g, offset);
    // At rest the needle lies level: its tip starts r92 left of cx plus the label offset, 78 - 69
    // + 11 = 20, and it ends 53 s right of cx.
    const double x0 = 78 - 69 + 11, xp = 78 + 53 * s;
    expectNear(rest.p0, {x0, g.cy - nh / 2});
    expectNear(rest.p1, {xp, g.cy - nh / 2});
    expectNear(rest.p2, {x0, g.cy + nh / 2});
    expectNear(rest.p3, {xp, g.cy + nh / 2});

    // The box uses whole pixels: x 20 from the rest tip, width 75 and height 13 from the 75.27 by
    // 13.22 needle, and a top of cy less the cut half height, 99.35 - 6.
    const NeedleBox box = restNeedleBox(g, offset);
    EXPECT_EQ(box.x, 20);
    EXPECT_EQ(box.y, static_cast<int>(g.cy - static_cast<int>(nh / 2)));
    EXPECT_EQ(box.width, 75);
    EXPECT_EQ(box.height, 13);

    // The pivot sits 53 s in from the box's right end at half the needle height, so it is 152 of
    // the image's 205 columns from the tip.
    const double px = box.x + box.width - 53 * s, py = box.y + nh / 2;
    for (double angle : {0.0, 54.0, 90.0, 180.0}) {
        SCOPED_TRACE(angle);
        const NeedleCorners c = needleAt(g, box, angle);
        const double t = angle * 3.1415926 / 180;
        // The tip lies 152 s from the pivot in the needle's direction, midway between P0 and P2.
        expectNear((c.p0 + c.p2) / 2, {px - 152 * s * std::cos(t), py - 152 * s * std::sin(t)});
        // Both side lengths, a fourth corner that completes the parallelogram and a near-zero dot
        // product together make the corners a true rectangle at every angle.
        EXPECT_NEAR(length(c.p1 - c.p0), nw, 1e-3);
        EXPECT_NEAR(length(c.p2 - c.p0), nh, 1e-3);
        expectNear(c.p3, c.p1 + c.p2 - c.p0);
        EXPECT_NEAR((c.p1 - c.p0).x() * (c.p2 - c.p0).x() + (c.p1 - c.p0).y() * (c.p2 - c.p0).y(), 0, 1e-2);
    }
    // Pointing up at 90 degrees: the upper-left corner is right of the tip.
    const NeedleCorners up = needleAt(g, box, 90);
    EXPECT_GT(up.p0.x(), up.p2.x());
    EXPECT_LT(up.p0.y(), up.p1.y());
}

TEST(MeterChart, BothFormsTakeTheirRectanglesAndIds)
{
    QWidget dialog;
    dialog.resize(700, 600);
    platform::WinRect scaleRect{10, 265, 170, 395};
    platform::WinRect neighboursRect{180, 265, 340, 395};
    CMeterChart scaleMeter(0.05, 0.01, scaleRect, &dialog);
    CMeterChart neighboursMeter(2, 1, neighboursRect, &dialog);
    // The constructor writes the meter's real bottom back: 265 plus the 123-pixel height that
    // meterGeometry gives for width 160 is 388.
    EXPECT_EQ(scaleRect.bottom, 388);
    EXPECT_EQ(scaleMeter.geometry(), QRect(10, 265, 160, 123));
    EXPECT_EQ(neighboursMeter.geometry(), QRect(180, 265, 160, 123));
    EXPECT_EQ(scaleMeter.objectName(), "1024");
    // The second scale meter on the same dialog is named with a -2 suffix.
    EXPECT_EQ(neighboursMeter.objectName(), "1024-2");

    platform::WinRect gauge{10, 1, 200, 201};
    CMeterChart percent(gauge, &dialog);
    // The percent form with width 190 gets height 146, so the bottom becomes 1 + 146.
    EXPECT_EQ(gauge.bottom, 147);
    EXPECT_EQ(percent.size(), QSize(190, 146));
    EXPECT_EQ(percent.objectName(), "1029");
    EXPECT_EQ(percent.scale().maximum, 100);
    EXPECT_EQ(percent.labelFont().pixelSize(), 10);

    const QImage needle = CMeterChart::needleImage();
    EXPECT_EQ(needle.size(), QSize(205, 36));
    EXPECT_EQ(qAlpha(needle.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(needle.pixel(204, 35)), 0);
    EXPECT_EQ(qAlpha(needle.pixel(152, 18)), 255); // the pivot
}

TEST(MeterChart, KeepsItsValueAcrossRepaints)
{
    QWidget dialog;
    dialog.resize(400, 300);
    platform::WinRect rect{10, 10, 170, 140};
    CMeterChart meter(0.05, 0.01, rect, &dialog);
    dialog.show();

    const QImage rest = grabImage(meter);
    const MeterGeometry g = meterGeometry(160);
    const int offset = labelOffsetFor(MeasureString(meter.labelFont(), ".15"));
    const NeedleCorners restCorners = meter.needleCorners();
    expectNear(restCorners.p0, restNeedle(g, offset).p0);

    // 0.1 is five of the ten steps above 0.05, so the needle turns to 90 degrees, as checked
    // below.
    EXPECT_TRUE(meter.SetValue(0.1));
    const QImage set = grabImage(meter);
    meter.repaint();
    EXPECT_EQ(grabImage(meter), set);
    EXPECT_NE(set, rest);
    expectNear(meter.needleCorners().p0, needleAt(g, restNeedleBox(g, offset), 90).p0);

    // A value set before the first paint shows at that paint.
    platform::WinRect other{200, 10, 360, 140};
    CMeterChart early(0.05, 0.01, other, nullptr);
    early.SetValue(0.1);
    EXPECT_EQ(grabImage(early), set);

    // The dial is black on white and the needle is drawn in colour.
    bool colour = false, dark = false;
    for (int y = 0; y < set.height(); ++y)
        for (int x = 0; x < set.width(); ++x) {
            const QRgb p = set.pixel(x, y);
            colour = colour || (qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80);
            dark = dark || isDark(p);
        }
    EXPECT_TRUE(colour);
    EXPECT_TRUE(dark);
}

TEST(MeterChart, BadValuesAndTinyRectanglesAreSafe)
{
    platform::WinRect rect{0, 0, 160, 200};
    CMeterChart meter(2, 1, rect, nullptr);
    const QImage atMinimum = (meter.SetValue(2), grabImage(meter));
    meter.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(grabImage(meter), atMinimum);
    meter.SetValue(-1e308);
    EXPECT_EQ(grabImage(meter), atMinimum);
    // 1e308 clamps to 180 degrees and so must change the picture, while NaN and -1e308 rest at the
    // minimum.
    meter.SetValue(1e308);
    EXPECT_NE(grabImage(meter), atMinimum);

    // A zero-size rectangle with a zero step, and below it rectangles only a few pixels wide, are
    // only painted; the test passes if grabbing them completes.
    platform::WinRect flat{0, 0, 0, 0};
    CMeterChart zeroStep(5, 0, flat, nullptr);
    zeroStep.SetValue(6);
    grabImage(zeroStep);
    for (int width : {1, 5, 9, 12}) {
        platform::WinRect tiny{0, 0, width, 3};
        CMeterChart small(tiny, nullptr);
        small.SetValue(50);
        grabImage(small);
    }
    platform::WinRect stepless{0, 0, 160, 100};
    // With step 0 needleAngle has no value, so SetValue(100) leaves the rest picture.
    CMeterChart noStep(3, 0, stepless, nullptr);
    const QImage restPicture = grabImage(noStep);
    noStep.SetValue(100);
    EXPECT_EQ(grabImage(noStep), restPicture);
}
