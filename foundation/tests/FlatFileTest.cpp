/*
 * These tests cover CFlatFileEx, a file of fixed-size encrypted records: each record of the plain
 * size is encrypted with the key picked by CipherKeyKind into a slot of the stored size, and slot
 * i begins at byte i * stored. The parameterised suite runs every check for each of the three
 * plain sizes. It covers in-place slot writes and reads, how reading stops at bad data, whole-file
 * replacement by writeAll that either succeeds or leaves the old file, and byte compatibility with
 * openssl's aes-128-ecb. The unparameterised tests cover missing, unusable and empty paths.
 */
#include "foundation/CFlatFileEx.h"
#include "platform/testing/TestFiles.h"

#include "OpenSslTool.h"
#include "TestBytes.h"
#include "platform/testing/FailingSaves.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The plain sizes of the trainer's, the selector's and the monitor's records.
const int kPlainSizes[] = {1368, 2050, 1718};

QByteArray record(int size, unsigned seed) { return randomBytes(size, seed); }

using platform::testing::readFile;
using platform::testing::writeFile;

// Fixture: each test gets its own fresh temporary directory, and GetParam() supplies the plain
// record size.
class RecordFile : public ::testing::TestWithParam<int> {
protected:
    QString path(const QString& name = "records.dat") const { return m_dir.filePath(name); }
    int plain() const { return GetParam(); }
    // The slot size is taken from the class itself, so the tests compare sizes without repeating
    // the padding rule.
    int stored() const { return CFlatFileEx::StoredSizeFor(GetParam()); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_P(RecordFile, StoredSizeIsThePlainSizeRoundedUpWithPadding)
{
    // Each size is rounded up to the next multiple of 16. For example, 1368 plain bytes fill 85
    // blocks with 8 bytes over, giving 86 * 16 = 1376; 2050 gives 129 * 16 = 2064; 1718 gives 108
    // * 16 = 1728.
    const int expected = plain() == 1368 ? 1376 : plain() == 2050 ? 2064 : 1728;
    EXPECT_EQ(stored(), expected);
    CFlatFileEx file(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadWrite);
    EXPECT_EQ(file.storedSize(), expected);
}

TEST_P(RecordFile, NewFileIsEmptyAndARecordRoundTrips)
{
    CFlatFileEx file(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadWrite);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 0);
    EXPECT_TRUE(file.readAll().isEmpty());

    const QByteArray r = record(plain(), 1);
    ASSERT_TRUE(file.WriteRecord(0, r));
    // A single record at slot 0 makes the file exactly one slot long on disk.
    EXPECT_EQ(QFileInfo(path()).size(), stored());
    QByteArray back;
    ASSERT_TRUE(file.ReadRecord(0, back));
    EXPECT_EQ(back, r);
    file.close();

    // Opening again read-only shows that the record reached the file and is not only held by the
    // first object.
    CFlatFileEx again(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    EXPECT_EQ(again.readAll(), QList<QByteArray>{r});
}

TEST_P(RecordFile, SlotsArePositionedAndOpeningNeverTruncates)
{
    // The Default key is used here so that a separate CAESNoWnd with the same kind can decrypt one
    // slot directly.
    CFlatFileEx file(path(), plain(), CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadWrite);
    QList<QByteArray> five;
    for (int i = 0; i < 5; ++i) {
        five << record(plain(), 10 + i);
        ASSERT_TRUE(file.WriteRecord(i, five.last()));
    }
    file.close();
    // Slot 3 lies at 3 * stored size: it decrypts on its own.
    const QByteArray slot3 = readFile(path()).mid(3 * stored(), stored());
    CAESNoWnd cipher(CipherKeyKind::Default);
    QByteArray plain3;
    // DecryptBuffer returns the plain length, so getting plain() back shows that the padding is
    // removed per slot.
    ASSERT_EQ(cipher.DecryptBuffer(slot3, plain3), plain());
    EXPECT_EQ(plain3, five[3]);

    // Opening in ReadWrite mode keeps the five slots, and writing slots 0 and 1 overwrites only
    // those two.
    CFlatFileEx reopened(path(), plain(), CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadWrite);
    const QByteArray a = record(plain(), 20), b = record(plain(), 21);
    ASSERT_TRUE(reopened.WriteRecord(0, a));
    ASSERT_TRUE(reopened.WriteRecord(1, b));
    EXPECT_EQ(reopened.readAll(), (QList<QByteArray>{a, b, five[2], five[3], five[4]}));
}

TEST_P(RecordFile, BadFilesGiveNoRecordsAndAZeroedRecord)
{
    const QByteArray good = record(plain(), 5);
    {
        CFlatFileEx writer(path("good.dat"), plain(), CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadWrite);
        ASSERT_TRUE(writer.WriteRecord(0, good));
        ASSERT_TRUE(writer.WriteRecord(1, good));
    }
    const QByteArray content = readFile(path("good.dat"));
    QByteArray damaged = content;
    damaged[stored() - 1] = char(damaged[stored() - 1] ^ 0x55); // last block of slot 0

    struct Case {
        const char* name;
        QByteArray bytes;
        CipherKeyKind key;
        int records;
    };
    // The records field is how many slots readAll returns before the first unreadable one. A cut
    // second slot still yields slot 0, while a damaged slot 0 yields nothing even though slot 1 is
    // intact.
    const Case cases[] = {
        {"empty", QByteArray(), CipherKeyKind::Default, 0},
        {"foreign", QByteArray("<?xml version=\"1.0\"?>\n<opencv_storage/>\n").repeated(60), CipherKeyKind::Default, 0},
        {"shorter than a slot", content.left(stored() - 1), CipherKeyKind::Default, 0},
        {"cut in the second slot", content.left(stored() + 100), CipherKeyKind::Default, 1},
        {"damaged first slot", damaged, CipherKeyKind::Default, 0},
        {"wrong key", content, CipherKeyKind::RecordFile, 0},
        {"good", content, CipherKeyKind::Default, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("case.dat"), c.bytes);
        CFlatFileEx file(path("case.dat"), plain(), c.key, CFlatFileEx::OpenMode::ReadOnly);
        ASSERT_TRUE(file.isOpen());
        // size() reports the raw byte length even for files that hold no readable record.
        EXPECT_EQ(file.size(), c.bytes.size());
        const QList<QByteArray> records = file.readAll();
        EXPECT_EQ(records.size(), c.records);
        for (const QByteArray& r : records)
            EXPECT_EQ(r, good);
        // The buffer is prefilled with other data so the test can see that a failed read zeroes it
        // to the plain size.
        QByteArray out = record(plain(), 99);
        EXPECT_EQ(file.ReadRecord(c.records, out), false);
        EXPECT_EQ(out, QByteArray(plain(), '\0'));
    }
}

TEST_P(RecordFile, ASlotThatDecryptsLongerThanARecordIsRefusedWithoutOverrun)
{
    // Right key, but the slot holds stored - 1 plain bytes (one byte of padding).
    CAESNoWnd cipher(CipherKeyKind::RecordFile);
    QByteArray slot;
    ASSERT_EQ(cipher.EncryptBuffer(record(stored() - 1, 7), slot), stored());
    writeFile(path(), slot);

    CFlatFileEx file(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    // The buffer is 64 bytes longer than a record and filled with 0xEE, and only the first plain()
    // bytes are passed in. This checks that a failed read zeroes exactly the span and writes
    // nothing past it.
    std::vector<std::uint8_t> buffer(plain() + 64, 0xEE);
    EXPECT_FALSE(file.ReadRecord(0, std::span(buffer).first(plain())));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + plain()), std::vector<std::uint8_t>(plain(), 0));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + plain(), buffer.end()), std::vector<std::uint8_t>(64, 0xEE));
    EXPECT_TRUE(file.readAll().isEmpty());

    // A shorter plain text is refused the same way.
    ASSERT_EQ(cipher.EncryptBuffer(record(plain() - 1, 8), slot), stored());
    writeFile(path(), slot);
    CFlatFileEx shorter(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    EXPECT_TRUE(shorter.readAll().isEmpty());
}

TEST_P(RecordFile, WriteAllReplacesTheFileOrLeavesItUntouched)
{
    CFlatFileEx file(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadWrite);
    QList<QByteArray> five;
    for (int i = 0; i < 5; ++i)
        five << record(plain(), 30 + i);
    // writeAll writes the whole list as consecutive slots, so five records give exactly 5 * stored
    // bytes.
    ASSERT_TRUE(file.writeAll(five));
    EXPECT_EQ(QFileInfo(path()).size(), 5 * stored());

    const QList<QByteArray> two{record(plain(), 40), record(plain(), 41)};
    // A shorter list truncates the file instead of leaving the old slots 2 to 4 behind.
    ASSERT_TRUE(file.writeAll(two));
    EXPECT_EQ(QFileInfo(path()).size(), 2 * stored());
    EXPECT_EQ(file.readAll(), two); // the object reads the new file

    const QByteArray before = readFile(path());
    // One wrong-sized record makes the whole writeAll fail before the file changes. WriteRecord
    // also refuses short or empty records.
    const QList<QByteArray> withBad{record(plain(), 50), record(plain() + 1, 51)};
    EXPECT_FALSE(file.writeAll(withBad));
    EXPECT_FALSE(file.WriteRecord(0, record(plain() - 1, 52)));
    EXPECT_FALSE(file.WriteRecord(0, QByteArray()));
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(file.readAll(), two);
}

TEST_P(RecordFile, FailedWriteAllKeepsTheOldFile)
{
    using platform::testing::SaveStep;
    CFlatFileEx file(path(), plain(), CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadWrite);
    const QList<QByteArray> old{record(plain(), 60), record(plain(), 61)};
    ASSERT_TRUE(file.writeAll(old));
    const QByteArray before = readFile(path());
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        // FailingSaves makes the save fail at the given step. Each failure must set errorString
        // and keep both the file bytes and what the object reads identical to the old list.
        platform::testing::FailingSaves failing(step, stored());
        EXPECT_FALSE(file.writeAll({record(plain(), 70), record(plain(), 71), record(plain(), 72)})) << int(step);
        EXPECT_NE(file.errorString(), "") << int(step);
        EXPECT_EQ(readFile(path()), before) << int(step);
        EXPECT_EQ(file.readAll(), old) << int(step);
    }
}

TEST_P(RecordFile, OpensslReadsOurSlotsAndWeReadItsSlots)
{
    // Both key kinds are checked in both directions: openssl with the same key must decrypt our
    // file exactly, and its output must be exactly one slot and read back. If openssl is missing,
    // run returns nothing and the ASSERT fails.
    for (CipherKeyKind kind : {CipherKeyKind::RecordFile, CipherKeyKind::Default}) {
        const QByteArray key = cipherKey(kind).toUtf8();
        const QByteArray ours = record(plain(), 60);
        {
            CFlatFileEx file(path("ours.dat"), plain(), kind, CFlatFileEx::OpenMode::ReadWrite);
            ASSERT_TRUE(file.writeAll({ours}));
        }
        const auto decrypted = testing_openssl::run(key, readFile(path("ours.dat")), true);
        ASSERT_TRUE(decrypted.has_value());
        EXPECT_EQ(*decrypted, ours);

        const QByteArray theirs = record(plain(), 61);
        const auto encrypted = testing_openssl::run(key, theirs, false);
        ASSERT_TRUE(encrypted.has_value());
        ASSERT_EQ(encrypted->size(), stored());
        writeFile(path("theirs.dat"), *encrypted);
        CFlatFileEx file(path("theirs.dat"), plain(), kind, CFlatFileEx::OpenMode::ReadOnly);
        EXPECT_EQ(file.readAll(), QList<QByteArray>{theirs});
    }
}

// The suite runs once per entry of kPlainSizes.
INSTANTIATE_TEST_SUITE_P(TrainerSelectorMonitor, RecordFile, ::testing::ValuesIn(kPlainSizes));

// In ReadOnly mode a missing path stays unopened, with size -1, and creates no file, and
// WriteRecord fails. writeAll is the one call that still creates the file and leaves the object
// open and readable.
TEST(RecordFileOpen, ReadOnlyOnAMissingPathCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.cvproj");
    CFlatFileEx file(path, 1368, CipherKeyKind::RecordFile, CFlatFileEx::OpenMode::ReadOnly);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), -1);
    EXPECT_TRUE(file.readAll().isEmpty());
    EXPECT_FALSE(file.WriteRecord(0, QByteArray(1368, 'a')));
    EXPECT_FALSE(QFileInfo::exists(path));

    // Saving a new project through writeAll makes the file, and the object can read it.
    ASSERT_TRUE(file.writeAll({QByteArray(1368, 'a')}));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.readAll(), QList<QByteArray>{QByteArray(1368, 'a')});
}

// An ordinary file used as a parent folder makes the path unusable in both modes. Every call
// fails, ReadRecord still zeroes its buffer, and the blocking file keeps its single byte.
TEST(RecordFileOpen, AnUnusablePathFailsEveryOperationQuietly)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("notafolder");
    writeFile(blocker, "x");
    const QString path = blocker + "/Cameras.dat";
    for (auto mode : {CFlatFileEx::OpenMode::ReadWrite, CFlatFileEx::OpenMode::ReadOnly}) {
        CFlatFileEx file(path, 1718, CipherKeyKind::Default, mode);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.errorString().isEmpty());
        QByteArray r(1718, 'x');
        EXPECT_FALSE(file.ReadRecord(0, r));
        EXPECT_EQ(r, QByteArray(1718, '\0'));
        EXPECT_FALSE(file.WriteRecord(0, QByteArray(1718, 'x')));
        EXPECT_FALSE(file.writeAll({QByteArray(1718, 'x')}));
        EXPECT_TRUE(file.readAll().isEmpty());
    }
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
}

// An empty path becomes the program's folder plus its complete base name plus ".dat"; for example,
// /apps/tool.exe gives /apps/tool.dat.
TEST(RecordFileOpen, AnEmptyPathNamesTheProgramsDataFile)
{
    CFlatFileEx file(QString(), 1718, CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadOnly);
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(file.path(), QCoreApplication::applicationDirPath() + "/" + base + ".dat");
}
