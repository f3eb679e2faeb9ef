/*
 * Checks the fixed-size binary job record and its helpers. Records are encoded and decoded, and
 * the bytes are compared with the test support's reference encoder. Each field's unit limit is
 * enforced, and the encoder reports which field is over its limit. The decoder stops each field at
 * its own width or at its first NUL, and it accepts only one buffer size. The remaining tests pin
 * down the default settings and the rule that turns a project name into a `.cvproj` path, or
 * refuses to.
 */
#include "trainer/core/JobRecord.h"
#include "trainer/tests/TrainerTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using trainer::JobField;
using trainer::JobRecord;

namespace {

// Every field filled to its limit with text of its own, so a shifted or cut field shows.
JobRecord fullRecord()
{
    // Field k starts with a distinct capital letter, followed by a non-ASCII é and lowercase
    // letters offset by k. Neighbouring fields therefore never hold the same text, so a shifted
    // field shows up. `left()` trims the text to exactly the field's limit.
    JobRecord record;
    int k = 0;
    for (const auto& layout : trainer::jobRecordLayout()) {
        QString text = QString(QChar(u'A' + k)) + QStringLiteral("é");
        // The fill letter depends on both the current length and k. This keeps any two fields from
        // sharing a pattern even where their lengths match.
        while (text.size() < layout.maxLength())
            text += QChar(char16_t(u'a' + (text.size() + k) % 26));
        record[layout.field] = text.left(layout.maxLength());
        ++k;
    }
    return record;
}

} // namespace

TEST(JobRecord, EncodesTheSameBytesAsTheOffsetTable)
{
    // Three shapes are covered: every field at its maximum, defaults with a mix of short Windows
    // and POSIX paths, and an all-empty record.
    const JobRecord records[] = {
        fullRecord(),
        [] {
            JobRecord r = trainer::GetDefaultSettings();
            r[JobField::ProjectName] = QStringLiteral("proj");
            r[JobField::PositiveList] = QStringLiteral("C:\\data\\pos list.txt");
            r[JobField::NegativeList] = QStringLiteral("/data/neg.txt");
            r[JobField::OutputDirectory] = QStringLiteral("out");
            r[JobField::SampleWidth] = QStringLiteral("100");
            return r;
        }(),
        JobRecord{},
    };
    for (const JobRecord& record : records) {
        const auto bytes = trainer::encodeJobRecord(record);
        ASSERT_TRUE(bytes.has_value());
        // 1368 is the only size the decoder accepts, as the last test shows, so every encoding
        // must come out at exactly that length.
        ASSERT_EQ(bytes->size(), 1368);
        // Byte-for-byte equality with the reference encoder, then a round trip back to an equal
        // record. Together they catch both layout drift and lossy decoding.
        EXPECT_EQ(*bytes, trainer_testing::pythonJobRecord(record));
        const auto back = trainer::decodeJobRecord(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, record);
    }
}

TEST(JobRecord, RefusesATextOneUnitTooLongAndNamesTheField)
{
    // Each pass makes only one field one unit too long, so the field the encoder names can only be
    // that one.
    for (const auto& layout : trainer::jobRecordLayout()) {
        JobRecord record = fullRecord();
        record[layout.field] += QLatin1Char('x');
        // The out-parameter starts as BlurThreshold. For that field the check cannot tell "left
        // untouched" from "set correctly", but every other layout entry proves the encoder wrote
        // the value.
        JobField named = JobField::BlurThreshold;
        EXPECT_FALSE(trainer::encodeJobRecord(record, &named).has_value()) << layout.name;
        EXPECT_EQ(named, layout.field) << layout.name;
    }
    // A character outside the basic plane takes two units of the limit.
    JobRecord record;
    // The emoji is two UTF-16 units, so "1" plus the emoji uses three units. The first encode
    // succeeds and the extra "2" makes it fail, which places SampleWidth's limit at three units.
    record[JobField::SampleWidth] = QStringLiteral("1") + QString::fromUtf8("\U0001F600");
    EXPECT_TRUE(trainer::encodeJobRecord(record).has_value());
    record[JobField::SampleWidth] += QLatin1Char('2');
    EXPECT_FALSE(trainer::encodeJobRecord(record).has_value());
}

TEST(JobRecord, DecodingStaysInsideEachFieldAndRefusesOtherSizes)
{
    // No NUL anywhere: each field is read to its width and no further.
    QByteArray bytes(1368, '\0');
    // Even bytes are 'z' and odd bytes are zero. Each two-byte unit therefore decodes as 'z', low
    // byte first, and there is no NUL unit anywhere.
    for (int i = 0; i < 1368; i += 2)
        bytes[i] = 'z';
    const auto record = trainer::decodeJobRecord(bytes);
    ASSERT_TRUE(record.has_value());
    for (const auto& layout : trainer::jobRecordLayout())
        EXPECT_EQ((*record)[layout.field], QString(layout.units, QLatin1Char('z'))) << layout.name;

    // Text after a NUL inside a field is not part of it.
    QByteArray early(1368, '\0');
    // SampleWidth starts at byte 0x400. The unit at 0x402 is zero, so the '9' at 0x404 lies after
    // a NUL and must not appear.
    early[0x400] = '7';
    early[0x404] = '9';
    EXPECT_EQ((*trainer::decodeJobRecord(early))[JobField::SampleWidth], QStringLiteral("7"));

    // One byte short, one byte over, and an empty buffer are all refused rather than padded or
    // truncated.
    EXPECT_FALSE(trainer::decodeJobRecord(QByteArray(1367, '\0')).has_value());
    EXPECT_FALSE(trainer::decodeJobRecord(QByteArray(1369, '\0')).has_value());
    EXPECT_FALSE(trainer::decodeJobRecord(QByteArray()).has_value());
}

TEST(JobRecord, DefaultSettings)
{
    const JobRecord d = trainer::GetDefaultSettings();
    EXPECT_TRUE(d[JobField::ProjectName].isEmpty());
    EXPECT_TRUE(d[JobField::PositiveList].isEmpty());
    EXPECT_TRUE(d[JobField::NegativeList].isEmpty());
    EXPECT_TRUE(d[JobField::OutputDirectory].isEmpty());
    // Defaults are stored as the text the pages show. For example, rates keep their leading dot,
    // as in ".999", rather than being normalised to numbers.
    EXPECT_EQ(d[JobField::SampleWidth], "24");
    EXPECT_EQ(d[JobField::SampleHeight], "24");
    EXPECT_EQ(d[JobField::MinHitRate], ".999");
    EXPECT_EQ(d[JobField::MaxFalseAlarmRate], ".3");
    EXPECT_EQ(d[JobField::PrecalcValBufSize], "1024");
    EXPECT_EQ(d[JobField::PrecalcIdxBufSize], "1024");
    EXPECT_EQ(d[JobField::WeightTrimRate], ".95");
    EXPECT_EQ(d[JobField::BlurThreshold], "55");
    EXPECT_EQ(d[JobField::MaxDepth], "1");
    EXPECT_EQ(d[JobField::MaxWeakCount], "100");
    EXPECT_EQ(d[JobField::Mode], "0");
    EXPECT_EQ(d[JobField::FeatureType], "0");
    EXPECT_EQ(d[JobField::BoostType], "0");
}

TEST(JobRecord, ProjectFilePathRule)
{
    const struct {
        const char* name;
        const char* path; // nullptr: no path
    } cases[] = {
        {"proj", "/data/proj.cvproj"},
        {"proj.cvproj", "/data/proj.cvproj"},
        {"a.cvproj.bak", "/data/a.cvproj.bak"},
        {"my project 1", "/data/my project 1.cvproj"},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"..", "/data/...cvproj"},
        {"", nullptr},
    };
    // Expected results from the table: ".cvproj" is added to "proj", "my project 1" and "..". It
    // is not added to "proj.cvproj" or "a.cvproj.bak". A name with a slash, a backslash, or no
    // characters gets no path at all.
    for (const auto& c : cases) {
        const auto path = trainer::projectFilePath(QStringLiteral("/data"), QString::fromUtf8(c.name));
        if (c.path)
            EXPECT_EQ(path, std::optional<QString>(QString::fromUtf8(c.path))) << c.name;
        else
            EXPECT_FALSE(path.has_value()) << c.name;
    }
}
