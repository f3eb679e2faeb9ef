/*
 * Pins the rule that turns a slider position into its shown text, the value stored in the compare
 * state and the bar length. The cases run one by one as a table, and a separate check ties the
 * start positions and slider maxima to the values the window relies on.
 */
#include "comparer/core/SliderRules.h"

#include <gtest/gtest.h>

using namespace pelvane;

namespace {

struct SliderCase {
    const char* name;
    SliderKind kind;
    int position;
    const char* text;
    double value;
    int bar;
};

class SliderTable : public ::testing::TestWithParam<SliderCase> {};

} // namespace

TEST_P(SliderTable, TextValueAndBar)
{
    const SliderCase& c = GetParam();
    // This is the same call applySlider makes for every move.
    const SliderReading reading = sliderReading(c.kind, c.position);
    EXPECT_EQ(reading.text, QString::fromLatin1(c.text));
    EXPECT_DOUBLE_EQ(reading.value, c.value);
    EXPECT_EQ(reading.barLength, c.bar);
}

// Each scale step adds 0.02 to the text and 12 to the bar, from 2 at position 0 to 122 at position
// 10, and only position 0 differs: it shows 1.00 while its value is 1.01.
INSTANTIATE_TEST_SUITE_P(
    Pelvane, SliderTable,
    ::testing::Values(SliderCase{"Scale0", SliderKind::Scale, 0, "1.00", 1.01, 2},
                      SliderCase{"Scale5", SliderKind::Scale, 5, "1.10", 1.1, 62},
                      SliderCase{"Scale10", SliderKind::Scale, 10, "1.20", 1.2, 122},
                      SliderCase{"Neighbours0", SliderKind::Neighbours, 0, " 0 ", 1, 2},
                      SliderCase{"Neighbours1", SliderKind::Neighbours, 1, " 1 ", 1, 2},
                      SliderCase{"Neighbours3", SliderKind::Neighbours, 3, " 3 ", 3, 14},
                      SliderCase{"Neighbours9", SliderKind::Neighbours, 9, " 9 ", 9, 50},
                      SliderCase{"Neighbours10", SliderKind::Neighbours, 10, "10 ", 10, 62},
                      SliderCase{"Neighbours20", SliderKind::Neighbours, 20, "20 ", 20, 122},
                      // Positions a slider cannot give are held to its range.
                      SliderCase{"ScaleBelowRange", SliderKind::Scale, -3, "1.00", 1.01, 2},
                      SliderCase{"NeighboursAboveRange", SliderKind::Neighbours, 99, "20 ", 20, 122}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SliderRules, StartPositionsGiveStartValues)
{
    // Start relies on these start readings, 1.10 and 3, and on the slider ranges of 10 and 20.
    EXPECT_EQ(sliderReading(SliderKind::Scale, kStartScalePosition).text, "1.10");
    EXPECT_DOUBLE_EQ(sliderReading(SliderKind::Scale, kStartScalePosition).value, 1.1);
    EXPECT_DOUBLE_EQ(sliderReading(SliderKind::Neighbours, kStartNeighboursPosition).value, 3);
    EXPECT_EQ(sliderMaximum(SliderKind::Scale), 10);
    EXPECT_EQ(sliderMaximum(SliderKind::Neighbours), 20);
}
