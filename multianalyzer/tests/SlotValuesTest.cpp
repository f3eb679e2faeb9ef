// The arrow steps and typed values of a slot's scale factor and neighbours.
#include "multianalyzer/core/SlotValues.h"

#include <gtest/gtest.h>

using namespace nimbrel;

namespace {

constexpr int kUpper = -1, kLower = 1;

// One arrow step: the field's text, the change, and what must follow.
template <class Value>
struct StepCase {
    const char* name;
    const char* text;
    int change;
    bool changed;
    Value value;
    const char* shown;
};

template <class Value>
void expectStep(const SpinStep<Value>& step, const StepCase<Value>& c)
{
    EXPECT_EQ(step.changed, c.changed);
    if (c.changed) {
        EXPECT_NEAR(double(step.value), double(c.value), 1e-12);
        EXPECT_EQ(step.text, c.shown);
    }
}

template <class Value>
std::string caseName(const ::testing::TestParamInfo<StepCase<Value>>& info)
{
    return info.param.name;
}

using ScaleCase = StepCase<double>;
using NeighboursCase = StepCase<int>;
class ScaleSteps : public ::testing::TestWithParam<ScaleCase> {};
class NeighboursSteps : public ::testing::TestWithParam<NeighboursCase> {};

} // namespace

TEST_P(ScaleSteps, Step)
{
    expectStep(stepScaleFactor(QString::fromLatin1(GetParam().text), GetParam().change), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, ScaleSteps,
    ::testing::Values(ScaleCase{"lower_at_floor", "1.01", kLower, false, 0, ""},
                      ScaleCase{"lower", "1.05", kLower, true, 1.04, "1.04"},
                      ScaleCase{"lower_to_floor", "1.02", kLower, true, 1.01, "1.01"},
                      ScaleCase{"upper", "1.05", kUpper, true, 1.06, "1.06"},
                      ScaleCase{"upper_from_typed_half", "0.5", kUpper, true, 1.01, "1.01"},
                      ScaleCase{"upper_from_non_number", "abc", kUpper, true, 1.01, "1.01"},
                      ScaleCase{"upper_from_nan", "nan", kUpper, true, 1.01, "1.01"},
                      ScaleCase{"upper_from_huge", "1e400", kUpper, true, 1.01, "1.01"},
                      ScaleCase{"lower_from_huge", "1e400", kLower, true, 1.01, "1.01"},
                      ScaleCase{"lower_from_negative", "-3", kLower, false, 0, ""},
                      ScaleCase{"upper_without_limit", "250", kUpper, true, 250.01, "250.01"},
                      ScaleCase{"no_change", "1.05", 0, false, 0, ""}),
    caseName<double>);

TEST_P(NeighboursSteps, Step)
{
    expectStep(stepNeighbours(QString::fromLatin1(GetParam().text), GetParam().change), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, NeighboursSteps,
    ::testing::Values(NeighboursCase{"lower_at_floor", "0", kLower, false, 0, ""},
                      NeighboursCase{"upper", "3", kUpper, true, 4, "4"},
                      NeighboursCase{"lower", "3", kLower, true, 2, "2"},
                      NeighboursCase{"upper_from_non_number", "x", kUpper, true, 1, "1"},
                      NeighboursCase{"upper_from_negative", "-5", kUpper, true, 0, "0"},
                      NeighboursCase{"lower_from_negative", "-5", kLower, false, 0, ""},
                      NeighboursCase{"upper_at_int_max", "99999999999", kUpper, true, 2147483647, "2147483647"},
                      NeighboursCase{"lower_from_int_min", "-99999999999", kLower, false, 0, ""},
                      NeighboursCase{"no_change", "3", 0, false, 0, ""}),
    caseName<int>);

TEST(ScaleSteps, FourLowerArrowsFromTheDefaultReachTheFloor)
{
    QString text = QStringLiteral("1.05");
    const char* expected[] = {"1.04", "1.03", "1.02", "1.01"};
    for (const char* shown : expected) {
        const SpinStep<double> step = stepScaleFactor(text, kLower);
        ASSERT_TRUE(step.changed);
        EXPECT_EQ(step.text, shown);
        text = step.text;
    }
    EXPECT_FALSE(stepScaleFactor(text, kLower).changed);
}

TEST(TypedSlotValues, ScaleFactorIsKeptAtOrAboveTheFloor)
{
    const struct {
        const char* text;
        double value;
        const char* shown;
    } cases[] = {
        {"1.5", 1.5, "1.50"}, {"1.234", 1.23, "1.23"}, {"0.5", 1.01, "1.01"}, {"abc", 1.01, "1.01"},
        {"nan", 1.01, "1.01"}, {"1e400", 1.01, "1.01"},  {"-2", 1.01, "1.01"},  {"", 1.01, "1.01"},
    };
    for (const auto& c : cases) {
        const SpinStep<double> typed = typedScaleFactor(QString::fromLatin1(c.text));
        EXPECT_TRUE(typed.changed) << c.text;
        EXPECT_DOUBLE_EQ(typed.value, c.value) << c.text;
        EXPECT_EQ(typed.text, c.shown) << c.text;
    }
}

TEST(TypedSlotValues, NeighboursAreNeverNegative)
{
    const struct {
        const char* text;
        int value;
        const char* shown;
    } cases[] = {{"7", 7, "7"}, {"-5", 0, "0"}, {"12ab", 12, "12"}, {"abc", 0, "0"}, {" 4", 4, "4"}};
    for (const auto& c : cases) {
        const SpinStep<int> typed = typedNeighbours(QString::fromLatin1(c.text));
        EXPECT_EQ(typed.value, c.value) << c.text;
        EXPECT_EQ(typed.text, c.shown) << c.text;
    }
}
