/*
 * Checks chartY and AddPoint by their numbers: a table of weights against heights and dot tops,
 * the 75 points that fit before scrolling, and a state that carries over between runs.
 */
#include "confidence/core/ChartMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace confidence;

namespace {

struct HeightCase {
    const char* name;
    double weight;
    float y;       // worked out in float32 apart from this code
    // int(y): the dot's top is this minus 2.
    int truncated;
};

class ChartHeight : public ::testing::TestWithParam<HeightCase> {};

} // namespace

TEST_P(ChartHeight, WeightToY)
{
    const HeightCase& c = GetParam();
    // Every case starts from a fresh state, so the new point's x is always 30 and only the height
    // differs.
    const ChartPoint point = AddPoint(ChartState{}, c.weight);
    EXPECT_FLOAT_EQ(static_cast<float>(point.lineTo.y()), c.y);
    EXPECT_EQ(point.dot.top(), c.truncated - 2);
    EXPECT_EQ(point.next.lastY, c.y);
}

// Weight 5.0 and +infinity clamp to 3.0 (y 260). Zero, negative weights, -infinity and NaN all
// fall to 0.04 (y about 357.37).
INSTANTIATE_TEST_SUITE_P(
    Table, ChartHeight,
    ::testing::Values(HeightCase{"Half", 0.5, 342.23685f, 342}, HeightCase{"One", 1.0, 325.78946f, 325},
                      HeightCase{"Two", 2.0, 292.89474f, 292}, HeightCase{"Three", 3.0, 260.0f, 260},
                      HeightCase{"Five", 5.0, 260.0f, 260}, HeightCase{"Lowest", 0.04, 357.36841f, 357},
                      HeightCase{"Zero", 0.0, 357.36841f, 357}, HeightCase{"MinusOne", -1.0, 357.36841f, 357},
                      HeightCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 357.36841f, 357},
                      HeightCase{"Infinite", std::numeric_limits<double>::infinity(), 260.0f, 260},
                      HeightCase{"MinusInfinite", -std::numeric_limits<double>::infinity(), 357.36841f, 357}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartSequence, SeventyFivePointsThenScrolls)
{
    ChartState state;
    ChartPoint first = AddPoint(state, 0.5);
    // The first line starts at the base line's left end, (26, 357). Its dot, around (30, 342.24),
    // truncates to a top-left of (28, 340).
    EXPECT_EQ(first.lineFrom, QPointF(26, 357));
    EXPECT_EQ(first.lineTo.x(), 30);
    EXPECT_EQ(first.dot, QRect(28, 340, 4, 4));
    EXPECT_FALSE(first.scrolls);
    state = first.next;
    // Points 2 to 75 reach 26 + 4 x 75 = 326, which is still below 328.
    for (int n = 2; n <= 75; ++n) {
        const ChartPoint p = AddPoint(state, 1.0);
        ASSERT_FALSE(p.scrolls) << n;
        state = p.next;
    }
    EXPECT_EQ(state.lastX, 326.0f);
    // Each point from 76 on would stand at 330, so it scrolls. It is drawn from 326 to 330, its
    // dot's left is 328, and the next point still starts at 326.
    for (int n = 76; n <= 80; ++n) {
        const ChartPoint p = AddPoint(state, 2.0);
        EXPECT_EQ(p.lineFrom.x(), 326) << n;
        EXPECT_EQ(p.lineTo.x(), 330) << n;
        EXPECT_EQ(p.dot.left(), 328) << n;
        EXPECT_TRUE(p.scrolls) << n;
        EXPECT_EQ(p.next.lastX, 326.0f) << n;
        state = p.next;
    }
}

TEST(ChartSequence, ASecondRunContinuesFromTheLastPoint)
{
    ChartState state;
    for (int n = 0; n < 10; ++n)
        state = AddPoint(state, 0.5).next;
    // Nothing resets the state between runs: the next point joins the last one.
    const ChartPoint next = AddPoint(state, 2.0);
    // Ten points at 0.5 leave the last one at x 26 + 40 = 66 and at chartY(0.5).
    EXPECT_EQ(next.lineFrom, QPointF(66, static_cast<double>(342.23685f)));
    EXPECT_EQ(next.lineTo.x(), 70);
}
