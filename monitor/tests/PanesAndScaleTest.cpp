// The pure rules of the windows: which pane a point hits, and the settings dialog's trackbar
// positions against the detector's scale factor.
#include "monitor/core/Panes.h"
#include "monitor/core/ScalePosition.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PaneHitTest, LeftAndTopEdgesBelongToAPaneRightAndBottomOnesDoNot)
{
    const struct {
        QPoint point;
        int pane; // -1: none
    } cases[] = {{{20, 20}, 0},    {{340, 10}, 1},  {{659, 499}, 3}, {{10, 260}, 2},  {{329, 249}, 0},
                 {{335, 100}, -1}, {{330, 100}, -1}, {{660, 260}, -1}, {{10, 250}, -1}, {{9, 10}, -1},
                 {{-5, -5}, -1}};
    for (const auto& c : cases) {
        const auto pane = monitor::paneAt(c.point);
        EXPECT_EQ(pane.value_or(-1), c.pane) << c.point.x() << "," << c.point.y();
    }
}

TEST(PaneNumbers, OnlyZeroToThreeNameAPane)
{
    for (int n : {0, 1, 2, 3})
        EXPECT_TRUE(monitor::isPaneNumber(n));
    for (int n : {-1, 4, 100})
        EXPECT_FALSE(monitor::isPaneNumber(n));
}

TEST(ScalePosition, EveryPositionComesBack)
{
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(monitor::positionFromScale(monitor::scaleFromPosition(p)), p) << p;
}

TEST(ScalePosition, FixedPoints)
{
    EXPECT_DOUBLE_EQ(monitor::scaleFromPosition(1), 1.38);
    EXPECT_DOUBLE_EQ(monitor::scaleFromPosition(10), 1.20);
    EXPECT_DOUBLE_EQ(monitor::scaleFromPosition(19), 1.02);
    EXPECT_EQ(monitor::scaleFromPosition(20), 1.01); // the detector needs more than 1
    EXPECT_EQ(monitor::positionFromScale(1.30), 5);
    EXPECT_EQ(monitor::positionFromScale(1.38), 1);
    EXPECT_EQ(monitor::positionFromScale(1.01), 20);
}

TEST(ScalePosition, ValuesFromTheFileAreClamped)
{
    EXPECT_EQ(monitor::positionFromScale(0.0), 20);
    EXPECT_EQ(monitor::positionFromScale(5.0), 1);
    EXPECT_EQ(monitor::positionFromScale(std::numeric_limits<double>::quiet_NaN()), 10);
    EXPECT_EQ(monitor::positionFromScale(std::numeric_limits<double>::infinity()), 10);
    EXPECT_EQ(monitor::positionFromScale(-1e300), 20);
    EXPECT_EQ(monitor::neighboursPosition(0), 1);
    EXPECT_EQ(monitor::neighboursPosition(99), 20);
    EXPECT_EQ(monitor::neighboursPosition(4), 4);
}

} // namespace
