/*
 * Tests the two-series meter. multiMeterDial fixes one dial geometry whose ticks and labels come
 * from the single meter's functions. multiMeterBand gives each series a centre, two radii and arcs
 * of points at 1 to 179 degrees, multiMeterAngle maps a value to a band angle, and
 * multiMeterPolygons turns a band and an angle into a polygon to fill and one to erase. The widget
 * tests put a CMultiMeterChart on a shown parent and sample the grabbed picture at angles and
 * radii around the bands' centre, checking that bands grow, shrink, survive repaints and take
 * values from another thread.
 */
#include "widgets/CMultiMeterChart.h"
#include "widgets/MultiMeterGeometry.h"
#include "widgets/Palette.h"

#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace rtChartFramework;

namespace {

void expectPoint(const QPointF& actual, double x, double y)
{
    EXPECT_NEAR(actual.x(), x, 1e-4);
    EXPECT_NEAR(actual.y(), y, 1e-4);
}

} // namespace

// ---- the dial

TEST(MultiMeterDial, CentreRadiiAndFont)
{
    // Takes no width: the dial's centre, radii and font are fixed.
    const MeterGeometry g = multiMeterDial();
    EXPECT_EQ(g.cx, 101);
    EXPECT_NEAR(g.cy, 112.893, 0.001);
    EXPECT_EQ(g.radius, 99);
    EXPECT_EQ(g.r92, 91);
    EXPECT_EQ(g.r95, 94);
    EXPECT_EQ(g.fontPixels, 8);
}

TEST(MultiMeterDial, LongTicksAtTheLabelledAngles)
{
    const MeterGeometry g = multiMeterDial();
    const std::vector<MeterTick> ticks = meterTicks(g);
    ASSERT_EQ(ticks.size(), 50u);
    for (int half = 0; half < 2; ++half) {
        for (int i = 1; i <= 25; ++i) {
            SCOPED_TRACE(testing::Message() << "half " << half << " angle " << 3.6 * i);
            const MeterTick& tick = ticks[std::size_t(half * 25 + i - 1)];
            const bool isLong = (i == 1 || i % 5 == 0); // 3.6, 18, 36, 54, 72, 90 degrees
            const double inner = std::hypot(tick.inner.x() - g.cx, tick.inner.y() - g.cy);
            const double outer = std::hypot(tick.outer.x() - g.cx, tick.outer.y() - g.cy);
            // Tick ends are cut to whole pixels, so their distances from the centre are only close
            // to the radii.
            EXPECT_NEAR(inner, isLong ? 91 : 94, 1.5);
            EXPECT_NEAR(outer, 99, 1.5);
            EXPECT_EQ(tick.outer.x() < g.cx, half == 0);
        }
    }
    // Truncated ends: the first left tick, and the top one from both halves.
    EXPECT_EQ(ticks[0].outer, QPoint(2, 106));
    EXPECT_EQ(ticks[0].inner, QPoint(10, 107));
    EXPECT_EQ(ticks[24].outer, QPoint(100, 13));
    EXPECT_EQ(ticks[24].inner, QPoint(100, 21));
    EXPECT_EQ(ticks[49].outer, QPoint(101, 13));
    EXPECT_EQ(ticks[49].inner, QPoint(101, 21));
}

TEST(MultiMeterDial, LabelTextsAndPlacesForAMeasuredSize)
{
    // The labels show a scale from 0 to 10 in steps of 1.
    const MeterScale scale = multiMeterLabels();
    EXPECT_EQ(meterLeftLabels(scale), (QStringList{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(meterRightLabels(scale), (QStringList{"10", "9", "8", "7", "6"}));

    const MeterGeometry g = multiMeterDial();
    const QSizeF size(7.5, 11.0);
    const QPoint left[] = {{10, 107}, {14, 78}, {29, 55}, {47, 39}, {69, 26}, {97, 21}};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(leftLabelPosition(g, n, size), left[n]) << n;
    const QPoint right[] = {{188, 107}, {179, 80}, {166, 55}, {148, 39}, {126, 26}};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(rightLabelPosition(g, n, size, kFirstRightLabelInset), right[n - 1]) << n;
}

// ---- bands

TEST(MultiMeterBand, CentreAndRadiiPerSeries)
{
    const auto a = multiMeterBand(0);
    const auto b = multiMeterBand(1);
    ASSERT_TRUE(a && b);
    // Both bands share the centre (99, 116), apart from the dial's (101, 112.893), and series 1
    // lies 6 pixels inside series 0.
    EXPECT_EQ(QPoint(a->cx, a->cy), QPoint(99, 116));
    EXPECT_EQ(QPoint(b->cx, b->cy), QPoint(99, 116));
    EXPECT_EQ(a->outerRadius, 74);
    EXPECT_EQ(a->innerRadius, 70);
    EXPECT_EQ(b->outerRadius, 68);
    EXPECT_EQ(b->innerRadius, 64);
    // Arc entry i is the point at i + 1 degrees: 99 - cos(1 degree) * 74 is 25.011 and 116 - sin(1
    // degree) * 74 is 114.709.
    expectPoint(a->outerArc[0], 25.011271, 114.708519);   // 1 degree
    expectPoint(a->innerArc[178], 168.989334, 114.778328); // 179 degrees
    // Only series 0 and 1 have a band.
    EXPECT_FALSE(multiMeterBand(2));
    EXPECT_FALSE(multiMeterBand(-1));
}

TEST(MultiMeterBand, AngleFromValue)
{
    struct Case {
        double value;
        std::optional<double> angle;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A value turns the band 18 degrees per unit, capped at 178: 2.3 gives 41.4 and 9.9 would give
    // 178.2; values below 1 and NaN give nothing.
    const Case cases[] = {
        {2, 36},     {2.3, 41.4}, {1, 18},      {9.9, 178}, {10, 178},
        {12, 178},   {inf, 178},  {0.99, {}},   {0.5, {}},  {0, {}},
        {-3, {}},    {-inf, {}},  {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<double> angle = multiMeterAngle(c.value);
        ASSERT_EQ(angle.has_value(), c.angle.has_value());
        if (angle) {
            EXPECT_NEAR(*angle, *c.angle, 1e-9);
        }
    }
}

TEST(MultiMeterBand, PolygonsAtTwo)
{
    const MultiMeterBand band = *multiMeterBand(0);
    const MultiMeterPolygons p = multiMeterPolygons(band, *multiMeterAngle(2));
    // 36 outer points (1 to 36 degrees), then 36 inner ones (37 down to 2).
    ASSERT_EQ(p.band.size(), 72);
    expectPoint(p.band[0], 25.011271, 114.708519);
    expectPoint(p.band[35], 39.132744, 72.503891);
    expectPoint(p.band[36], 43.095512, 73.872948);
    expectPoint(p.band[71], 29.042643, 113.557037);
    // 144 outer points (36 to 179 degrees) one pixel out, 142 inner ones (179 down to 38) one in.
    ASSERT_EQ(p.erase.size(), 144 + 142);
    expectPoint(p.erase[0], 39.132744 - 1, 72.503891 - 1);
    expectPoint(p.erase[143], 172.988724 + 1, 114.708519 - 1);
    expectPoint(p.erase[144], 168.989334 - 1, 114.778328 + 1);
    expectPoint(p.erase[285], 43.839249 + 1, 72.903694 + 1);
}

TEST(MultiMeterBand, PointCountsAtOtherValues)
{
    struct Case {
        double value;
        int series, band, erase;
    };
    // For a whole angle a the band holds a outer and a inner points and the erase 180 - a outer
    // and 178 - a inner: 18 degrees gives 18 + 18 and 162 + 160.
    const Case cases[] = {
        {10, 0, 178 + 178, 2}, // the erase keeps only the outer points of 178 and 179 degrees
        {25, 1, 178 + 178, 2},
        {2.3, 0, 42 + 41, 139 + 137},
        {1, 1, 18 + 18, 162 + 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const MultiMeterPolygons p = multiMeterPolygons(*multiMeterBand(c.series), *multiMeterAngle(c.value));
        EXPECT_EQ(p.band.size(), c.band);
        EXPECT_EQ(p.erase.size(), c.erase);
    }
}

// ---- the widget

namespace {

// Named apart from rtChartFramework::MultiMeter, which the using-directive above brings in.
class MultiMeterWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(700, 500);
        // The point is the widget's bottom centre: the 208 by 130 widget ends at y 430 and spans x
        // 396 to 603.
        m_meter = new CMultiMeterChart(QPoint(500, 430), &m_parent);
        m_parent.show();
    }
    // The grabbed pixel at an angle and radius around the bands' centre (99, 116).
    static QRgb at(const QImage& image, double degrees, double radius)
    {
        // Rounds a polar point laid out like the bands, left of the centre at small angles.
        const double a = degrees * kRadiansPerDegree;
        return image.pixel(qRound(99 - std::cos(a) * radius), qRound(116 - std::sin(a) * radius));
    }
    QImage grabbed()
    {
        // Lets queued repaints run before the widget is grabbed.
        QCoreApplication::processEvents();
        return grabImage(*m_meter);
    }

    QWidget m_parent;
    CMultiMeterChart* m_meter = nullptr;
};

constexpr QRgb kWhitePixel = 0xFFFFFFFF;
const QRgb kSeriesA = kSeriesPalette[0];
const QRgb kSeriesB = kSeriesPalette[1];

} // namespace

TEST_F(MultiMeterWidget, IsAWhiteChildWithItsIdAndScale)
{
    EXPECT_EQ(m_meter->objectName(), "1030");
    EXPECT_EQ(m_meter->geometry(), QRect(396, 300, 208, 130));
    const QImage image = grabbed();
    EXPECT_EQ(image.pixel(3, 3), kWhitePixel);
    // 90 degrees at radius 72 lies in series 0's band, which is white while no value is set.
    EXPECT_EQ(at(image, 90, 72), kWhitePixel);
    // The top tick, drawn by both halves at x 100 and 101, each one sharp pixel wide.
    for (int y = 14; y <= 20; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(image.pixel(99, y), kWhitePixel);
        EXPECT_EQ(image.pixel(100, y), 0xFF000000);
        EXPECT_EQ(image.pixel(101, y), 0xFF000000);
        EXPECT_EQ(image.pixel(102, y), kWhitePixel);
    }
    // Some label ink near the "0" and the "10".
    EXPECT_LT(inkTopLeft(image.copy(8, 104, 12, 14)).x(), 12);
    EXPECT_LT(inkTopLeft(image.copy(186, 104, 16, 14)).x(), 16);
}

TEST_F(MultiMeterWidget, AFallingValueShortensOnlyItsOwnBand)
{
    // SetValue returns 1 when it takes a value and 0 when it ignores one; 5 turns series 1 to 90
    // degrees, so 60 is coloured and 100 is not.
    ASSERT_EQ(m_meter->SetValue(1, 5), 1);
    const QImage withB = grabbed();
    EXPECT_EQ(at(withB, 60, 66), kSeriesB);
    EXPECT_EQ(at(withB, 100, 66), kWhitePixel);

    EXPECT_EQ(m_meter->SetValue(0, 7), 1);
    const QImage seven = grabbed();
    EXPECT_EQ(at(seven, 30, 72), kSeriesA);
    EXPECT_EQ(at(seven, 90, 72), kSeriesA);

    // 3 turns the band back to 54 degrees, so the part from 54 to 126 that 7 drew must be erased
    // to white.
    EXPECT_EQ(m_meter->SetValue(0, 3), 1);
    const QImage three = grabbed();
    EXPECT_EQ(at(three, 30, 72), kSeriesA);
    EXPECT_EQ(at(three, 90, 72), kWhitePixel);
    EXPECT_EQ(at(three, 130, 72), kWhitePixel);

    // Series B's band (radii 64 to 68) is the same pixel for pixel.
    for (int y = 0; y < three.height(); ++y) {
        for (int x = 0; x < three.width(); ++x) {
            const double r = std::hypot(x - 99, y - 116);
            // Covers series B's ring from half a pixel inside its inner radius out to its outer
            // radius.
            if (r >= 63.5 && r <= 68) {
                ASSERT_EQ(three.pixel(x, y), withB.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(MultiMeterWidget, IgnoredValuesLeaveThePicture)
{
    m_meter->SetValue(0, 4);
    const QImage four = grabbed();
    // Values below 1, NaN and series outside 0 and 1 are all refused, and the 72-degree band of 4
    // stays.
    EXPECT_EQ(m_meter->SetValue(0, 0.5), 0);
    EXPECT_EQ(m_meter->SetValue(0, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(m_meter->SetValue(2, 5), 0);
    EXPECT_EQ(m_meter->SetValue(-1, 5), 0);
    const QImage after = grabbed();
    EXPECT_EQ(after, four);
    EXPECT_EQ(at(after, 60, 72), kSeriesA);
    EXPECT_EQ(at(after, 80, 72), kWhitePixel);
}

TEST_F(MultiMeterWidget, ARepaintKeepsBothBands)
{
    // 10 turns series 0 to the 178-degree cap and 2 turns series 1 to 36 degrees.
    m_meter->SetValue(0, 10);
    m_meter->SetValue(1, 2);
    const QImage before = grabbed();
    EXPECT_EQ(at(before, 170, 72), kSeriesA);
    EXPECT_EQ(at(before, 20, 66), kSeriesB);
    m_meter->repaint();
    m_parent.repaint();
    const QImage after = grabbed();
    EXPECT_EQ(after, before);
    // The shown pixels equal the held picture converted to ARGB32, so the widget shows its held
    // picture unchanged.
    EXPECT_EQ(after, m_meter->picture().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(MultiMeterWidget, SetValueFromAnotherThread)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Alternates the series with values 1 to 10 while the main thread keeps grabbing; the
        // final 4 and 8 fix the expected picture.
        for (int i = 0; i < 300; ++i)
            m_meter->SetValue(i % 2, 1 + i % 10);
        m_meter->SetValue(0, 4);
        m_meter->SetValue(1, 8);
        done = true;
    });
    while (!done.load()) {
        const QImage image = grabbed();
        ASSERT_EQ(image.size(), QSize(208, 130));
    }
    worker.join();
    const QImage image = grabbed();
    EXPECT_EQ(image, m_meter->picture().convertToFormat(QImage::Format_ARGB32));
    // 4 is 72 degrees and 8 is 144, so the samples at 60 and 130 are coloured and those at 80 and
    // 150 are white.
    EXPECT_EQ(at(image, 60, 72), kSeriesA);
    EXPECT_EQ(at(image, 80, 72), kWhitePixel);
    EXPECT_EQ(at(image, 130, 66), kSeriesB);
    EXPECT_EQ(at(image, 150, 66), kWhitePixel);
}
