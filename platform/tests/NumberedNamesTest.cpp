/*
 * Checks how NumberedNames reads a prefix field and a number field into a prefix and a first
 * number, when it refuses a prefix, and how fileName joins prefix, number and extension. One
 * parameterised test is driven by a table whose rows give the two field texts, the number
 * expected, whether a refusal is expected and the first file name with ".jpg". A second test calls
 * fileName directly on a value built from braces.
 */
#include "platform/NumberedNames.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using platform::NumberedNames;

// One row of the table; name becomes the gtest case name, so each must be unique and made of
// letters and digits only.
struct FieldsCase {
    const char* name;
    QString prefixText;
    QString numberText;
    long long firstNumber;
    bool refused;
    QString firstFileName; // the name of the first number with ".jpg"
};

class NumberedNamesFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(NumberedNamesFields, ReadByTheOneRule)
{
    const FieldsCase& c = GetParam();
    const NumberedNames names = NumberedNames::fromFields(c.prefixText, c.numberText);
    // The prefix is kept as typed even when it is refused, so fileName still builds a name from
    // it, as the Slash, Backslash and UpAFolder rows expect.
    EXPECT_EQ(names.prefix, c.prefixText);
    EXPECT_EQ(names.firstNumber, c.firstNumber);
    if (c.refused)
        EXPECT_EQ(names.refusal(), QStringLiteral("No can do! The prefix cannot hold a folder separator."));
    else
        EXPECT_EQ(names.refusal(), std::nullopt);
    EXPECT_EQ(names.fileName(names.firstNumber, ".jpg"), c.firstFileName);
}

// The number rows show the reading rule: leading blanks and a plus are skipped, digits stop at the
// first non-digit ("12ab" gives 12), no digits gives 0, leading zeros are dropped, and a value
// past the long long range is clamped to 9223372036854775807.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberedNamesFields,
    ::testing::Values(FieldsCase{"Plain", "shot", "1", 1, false, "shot1.jpg"},
                      FieldsCase{"BothEmpty", "", "", 0, false, "0.jpg"},
                      FieldsCase{"NotANumber", "n", "x", 0, false, "n0.jpg"},
                      FieldsCase{"DigitsThenText", "n", "12ab", 12, false, "n12.jpg"},
                      FieldsCase{"Negative", "n", "-2", -2, false, "n-2.jpg"},
                      FieldsCase{"BlanksAndPlus", "n", "  +7", 7, false, "n7.jpg"},
                      FieldsCase{"NoPadding", "n", "007", 7, false, "n7.jpg"},
                      FieldsCase{"Past32Bits", "n", "5000000000", 5000000000LL, false, "n5000000000.jpg"},
                      FieldsCase{"Past64Bits", "n", "99999999999999999999", std::numeric_limits<long long>::max(),
                                 false, "n9223372036854775807.jpg"},
                      FieldsCase{"NonAsciiPrefix", QStringLiteral("still\u00e4"), "3", 3, false,
                                 QStringLiteral("still\u00e43.jpg")},
                      FieldsCase{"DotsAlone", "..", "1", 1, false, "..1.jpg"},
                      FieldsCase{"Slash", "a/b", "1", 1, true, "a/b1.jpg"},
                      FieldsCase{"Backslash", "a\\b", "1", 1, true, "a\\b1.jpg"},
                      FieldsCase{"UpAFolder", "../", "3", 3, true, "../3.jpg"}),
    [](const ::testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

TEST(NumberedNames, FileNameTakesTheNumberAndExtensionAsGiven)
{
    const NumberedNames names{"img", 5};
    EXPECT_EQ(names.fileName(5, ".png"), "img5.png");
    EXPECT_EQ(names.fileName(6, ""), "img6");
    EXPECT_EQ(names.fileName(-1, ".tar.gz"), "img-1.tar.gz");
}

} // namespace
