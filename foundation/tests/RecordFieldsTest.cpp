#include "foundation/RecordFields.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

} // namespace

TEST(RecordFields, NumbersAreLittleEndianAtTheirOffsets)
{
    QByteArray record(16, '\x55');
    EXPECT_TRUE(putInt32(record, 2, -2));
    EXPECT_TRUE(putDouble(record, 6, 1.01));
    EXPECT_EQ(record.mid(2, 4), bytes({0xFE, 0xFF, 0xFF, 0xFF}));
    // 1.01 is 0x3FF028F5C28F5C29.
    EXPECT_EQ(record.mid(6, 8), bytes({0x29, 0x5C, 0x8F, 0xC2, 0xF5, 0x28, 0xF0, 0x3F}));
    EXPECT_EQ(record.left(2), bytes({0x55, 0x55})); // nothing written outside the fields
    EXPECT_EQ(record.mid(14), bytes({0x55, 0x55}));
    EXPECT_EQ(getInt32(record, 2), -2);
    EXPECT_EQ(getDouble(record, 6), 1.01);
    EXPECT_EQ(getInt32(bytes({0x78, 0x56, 0x34, 0x12}), 0), 0x12345678);
}

TEST(RecordFields, AFieldOutsideTheRecordIsNeitherWrittenNorRead)
{
    QByteArray record(8, '\x11');
    const QByteArray before = record;
    EXPECT_FALSE(putInt32(record, 5, 1));
    EXPECT_FALSE(putInt32(record, -1, 1));
    EXPECT_FALSE(putDouble(record, 1, 1.0));
    EXPECT_FALSE(putText(record, 4, 3, "ab"));
    EXPECT_FALSE(putText(record, 0, -1, "ab"));
    EXPECT_EQ(record, before);
    EXPECT_EQ(getInt32(record, 5), 0);
    EXPECT_EQ(getDouble(record, 1), 0.0);
    EXPECT_EQ(getText(record, 6, 2), QString());
    EXPECT_TRUE(putInt32(record, 4, 1)); // the last four bytes still fit
}

namespace {

struct TextCase {
    const char* name;
    QString text;
    int units;
    TextEnd end;
    QString stored;
};

const TextCase kTextCases[] = {
    {"ShortTextKeepsItsNul", "Cam", 4, TextEnd::Nul, "Cam"},
    {"LongTextIsCutBeforeTheNul", "Camera", 4, TextEnd::Nul, "Cam"},
    {"FullFieldTakesEveryUnit", "Camera", 4, TextEnd::Full, "Came"},
    {"PairThatWouldBeSplitIsDropped", "ab" + kSmile, 4, TextEnd::Nul, "ab"},
    {"PairThatFitsIsKept", "ab" + kSmile, 4, TextEnd::Full, "ab" + kSmile},
    {"PairAtTheFrontThatWouldBeSplit", kSmile, 2, TextEnd::Nul, ""},
    {"EmptyText", "", 3, TextEnd::Nul, ""},
    {"OneUnitFieldHoldsOnlyItsNul", "x", 1, TextEnd::Nul, ""},
    {"AccentsAndCjk", QString::fromUtf8("Kamera \xC3\xA9\xE6\x9D\xB1"), 16, TextEnd::Nul,
     QString::fromUtf8("Kamera \xC3\xA9\xE6\x9D\xB1")},
};

class TextFields : public ::testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(TextFields, StoredCutAndReadBack)
{
    const TextCase& c = GetParam();
    // An older, longer text in the field and bytes after it: the field is cleared first and
    // the read stops at the field's end.
    QByteArray record(2 + 2 * c.units + 2, '\x7F');
    EXPECT_TRUE(putText(record, 2, c.units, c.text, c.end));
    EXPECT_EQ(getText(record, 2, c.units), c.stored);
    for (qsizetype i = 2 * (c.stored.size() + 1); i < 2 * c.units + 2; ++i)
        EXPECT_EQ(record.at(i), 0) << "byte " << i;
    EXPECT_EQ(record.right(2), bytes({0x7F, 0x7F}));
    EXPECT_EQ(record.left(2), bytes({0x7F, 0x7F}));
    EXPECT_EQ(cutText(c.text, c.end == TextEnd::Nul ? c.units - 1 : c.units), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFields, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFields, TextIsUtf16LittleEndianAndAFieldWithoutItsNulIsReadToItsWidth)
{
    QByteArray record(2, '\0');
    record += bytes({'A', 0, 0x3B, 0x04, 'c', 0}); // "A", Cyrillic "л", "c": no NUL in the field
    record += bytes({'Z', 0});                       // the next field
    EXPECT_EQ(getText(record, 2, 3), QString::fromUtf8("A\xD0\xBB" "c"));
    QByteArray written(6, '\0');
    putText(written, 0, 3, QString::fromUtf8("A\xD0\xBB" "c"), TextEnd::Full);
    EXPECT_EQ(written, record.mid(2, 6));
}
