// The bar's item table, hit test, close dot and title colour.
#include "launcher/core/LauncherItems.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using launcher::HitTestMenuItem;

// A point and the item the hit test must give for it; 0 means no item.
struct HitCase {
    const char* name;
    QPoint point;
    int item;
};

class LauncherHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(LauncherHitTest, GivesTheItemOrNone)
{
    EXPECT_EQ(HitTestMenuItem(GetParam().point), GetParam().item);
}

// MonitorTopRow and AboveMonitor pin item 10's top edge at y 222; the past-width, past-height,
// negative and extreme points must give 0, not an item from the table.
INSTANTIATE_TEST_SUITE_P(Points, LauncherHitTest,
                         ::testing::Values(HitCase{"OskardaIcon", {20, 50}, 1},
                                           HitCase{"FallowinIcon", {70, 100}, 4},
                                           HitCase{"PelvaneTopRows", {20, 225}, 9},
                                           HitCase{"ConfidenceTopRows", {20, 266}, 11},
                                           HitCase{"MonitorTopRow", {70, 222}, 10},
                                           HitCase{"AboveMonitor", {70, 221}, 0},
                                           HitCase{"BelowPelvane", {20, 262}, 0},
                                           HitCase{"BetweenColumns", {45, 50}, 0},
                                           HitCase{"Title", {10, 15}, 0},
                                           HitCase{"NegativeX", {-1, 50}, 0},
                                           HitCase{"NegativeY", {20, -1}, 0},
                                           HitCase{"PastWidth", {91, 50}, 0},
                                           HitCase{"PastHeight", {20, 354}, 0},
                                           HitCase{"FarAway", {INT_MAX, INT_MIN}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hit rectangles keep right and bottom exclusive: the last pixel inside is (right - 1, bottom -
// 1), and one past either edge is no longer this item.
TEST(LauncherItems, EachCornerBelongsToItsItemAndOnePastDoesNot)
{
    for (int n = 1; n <= launcher::kItemCount; ++n) {
        const platform::WinRect& hit = launcher::launcherItem(n).hit;
        SCOPED_TRACE(n);
        EXPECT_EQ(HitTestMenuItem({hit.left, hit.top}), n);
        EXPECT_EQ(HitTestMenuItem({hit.right - 1, hit.bottom - 1}), n);
        // One past the right edge may belong to a neighbouring item, but not to this one.
        EXPECT_NE(HitTestMenuItem({hit.right, hit.top}), n);
        EXPECT_NE(HitTestMenuItem({hit.left, hit.bottom}), n);
    }
}

// First, no two hit rectangles overlap anywhere on the bar; then every pixel of each drawn icon
// hits its own item.
TEST(LauncherItems, EveryPixelHasAtMostOneItemAndEveryIconPixelStartsItsOwn)
{
    for (int y = 0; y < launcher::kBarHeight; ++y) {
        for (int x = 0; x < launcher::kBarWidth; ++x) {
            int holders = 0;
            for (const auto& item : launcher::launcherItems())
                holders += item.hit.contains({x, y}) ? 1 : 0;
            ASSERT_LE(holders, 1) << x << "," << y;
        }
    }
    for (int n = 1; n <= launcher::kItemCount; ++n) {
        // QRect's right and bottom are inclusive, hence <= in these loops.
        const QRect drawn = launcher::launcherItem(n).drawn;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                ASSERT_EQ(HitTestMenuItem({x, y}), n) << x << "," << y;
    }
}

// Every icon's drawn rectangle lies wholly within the bar's kBarWidth x kBarHeight.
TEST(LauncherItems, IconsLieOnTheBar)
{
    const QRect bar(0, 0, launcher::kBarWidth, launcher::kBarHeight);
    for (const auto& item : launcher::launcherItems())
        EXPECT_TRUE(bar.contains(item.drawn)) << item.label;
}

// The cases put the dot area's left edge at 87 minus the dot width and its lowest row at 7 plus
// the dot height: 72 and 29 for the painted 15 x 22 dot, 87 and 7 for the empty size before the
// first paint.
struct DotCase {
    const char* name;
    QPoint point;
    QSize dot;
    bool on;
};

class LauncherCloseDotTest : public ::testing::TestWithParam<DotCase> {};

TEST_P(LauncherCloseDotTest, TellsTheDotArea)
{
    EXPECT_EQ(launcher::onCloseDot(GetParam().point, GetParam().dot), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Points, LauncherCloseDotTest,
                         ::testing::Values(DotCase{"LeftEdge", {87 - 15, 0}, {15, 22}, true},
                                           DotCase{"LeftOfIt", {86 - 15, 0}, {15, 22}, false},
                                           DotCase{"Below", {87, 30}, {15, 22}, false},
                                           DotCase{"LowestRow", {87, 29}, {15, 22}, true},
                                           DotCase{"UnpaintedLowest", {87, 7}, {0, 0}, true},
                                           DotCase{"UnpaintedBelow", {87, 8}, {0, 0}, false},
                                           DotCase{"UnpaintedLeft", {86, 0}, {0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sampled screen colour and the title colour it must give.
struct ColourCase {
    const char* name;
    QColor sampled;
    QColor title;
};

class LauncherTitleColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LauncherTitleColourTest, WhiteOverDarkNearBlackOverLight)
{
    EXPECT_EQ(launcher::titleColour(GetParam().sampled), GetParam().title);
}

// The switch comes at a mean of 200, taken in integers: (200 + 200 + 199) / 3 = 199, still white.
// The light case gives (1, 1, 1), not pure black, because render turns every colourless pixel into
// a gap.
INSTANTIATE_TEST_SUITE_P(Samples, LauncherTitleColourTest,
                         ::testing::Values(ColourCase{"Black", QColor(0, 0, 0), QColor(255, 255, 255)},
                                           ColourCase{"Mean199", QColor(199, 199, 199), QColor(255, 255, 255)},
                                           ColourCase{"Mean200", QColor(200, 200, 200), QColor(1, 1, 1)},
                                           ColourCase{"MeanTruncated", QColor(200, 200, 199), QColor(255, 255, 255)},
                                           ColourCase{"White", QColor(255, 255, 255), QColor(1, 1, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
