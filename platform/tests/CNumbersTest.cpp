#include "platform/CNumbers.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <limits>

using namespace platform;

TEST(CNumbers, IntegersTakeTheLongestValidPrefix)
{
    // Reading stops at the first character that cannot extend the number: "0x1A" gives 0 because
    // only its leading 0 is read, "007" is decimal 7, and "3.9" stops at the point.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"12", 12},   {"12ab", 12},  {"x", 0},      {"", 0},          {"  -7", -7},
        {"+5", 5},    {"\t 42 ", 42}, {"- 3", 0},    {"--3", 0},       {"3.9", 3},
        {"0x1A", 0},  {"007", 7},    {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toIntLikeC(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(toIntLikeC(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(CNumbers, DoublesTakeTheLongestValidPrefix)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.05", 1.05}, {"1.5e3x", 1500.0}, {".5", 0.5},  {"x", 0.0},   {"", 0.0},
        {" -0.25", -0.25}, {"+2", 2.0},      {"3,5", 3.0}, {"1e", 1.0}, {"0.999999", 0.999999},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(toDoubleLikeC(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_DOUBLE_EQ(toDoubleLikeC(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(CNumbers, NonAsciiEndsTheNumber)
{
    EXPECT_EQ(toIntLikeC(QStringLiteral("12\u00e93")), 12);
    EXPECT_EQ(toIntLikeC(QStringLiteral("\u0661\u0662")), 0); // Arabic-Indic digits are not C digits
}

TEST(CNumbers, IndependentOfTheNumericLocale)
{
    // A comma locale must not change how a point is read.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale on this machine";
    EXPECT_DOUBLE_EQ(toDoubleLikeC(std::string_view("1.5")), 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
