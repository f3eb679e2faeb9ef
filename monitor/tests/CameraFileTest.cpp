// The camera record's layout, the camera file's slots and the store's loading and saving.
#include "MonitorTestSupport.h"
#include "platform/testing/TestFiles.h"
#include "foundation/CAESNoWnd.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraRecord.h"
#include "monitor/core/CameraRuns.h"
#include "monitor/core/CameraStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using monitor::CameraLoad;
using monitor::CameraRecord;
using monitor::CameraStore;
using namespace monitor_testing;

namespace {

// Byte length of one encrypted record slot in the camera file. The check on the first encrypted
// record shows that one record encrypts to exactly this many bytes, and slot k starts at k *
// kSlot, so a full file of four slots is 4 * 1728 = 6912 bytes.
constexpr int kSlot = 1728;
// The key the tests use to encrypt and decrypt slots whenever the default key has been set to an
// empty string, as the fixture does before and after each test.
const QString kBuiltInKey = QStringLiteral("zvpqhmtyrbxocnwe");

// Builds the record that the reference script packs. The layout tests can then compare the C++
// accessors against an independent packer rather than against the record's own setters.
CameraRecord referenceRecord()
{
    const QByteArray bytes = runReference(QStringLiteral("pack-record"));
    CameraRecord record;
    // A reply of any other length leaves the record all default. The first layout test asserts
    // against exactly that, so a script that failed to run shows up as one clear failure instead
    // of a dozen field mismatches.
    if (bytes.size() == CameraRecord::kSize)
        std::copy(bytes.cbegin(), bytes.cend(), record.bytes().begin());
    return record;
}

QByteArray bytesOf(const CameraRecord& record)
{
    // Gives the record's fixed kSize bytes as a byte array for the reference script and the
    // encryption helper, with no field decoding on the way.
    return QByteArray(reinterpret_cast<const char*>(record.bytes().data()), CameraRecord::kSize);
}

QByteArray encrypted(const CameraRecord& record, const QString& key = kBuiltInKey)
{
    // An encryption failure gives an empty array. A later size check or decryption then fails
    // visibly instead of the test silently writing a short file.
    return opensslEncrypt(key, bytesOf(record)).value_or(QByteArray());
}

TEST(CameraRecordLayout, ThePythonPackedRecordReadsThroughTheAccessors)
{
    const CameraRecord record = referenceRecord();
    ASSERT_NE(record, CameraRecord()) << "the reference script did not run";
    EXPECT_EQ(record.cameraName(), QStringLiteral("Door"));
    // Texts are stored as UTF-16 units, so the emoji takes a surrogate pair of two units and must
    // still come back as one whole character.
    EXPECT_EQ(record.connectionString(), QStringLiteral("rtsp://cam\u00e9ra/") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(record.roiColour(), 1);
    EXPECT_EQ(record.cameraNumber(), 2);
    EXPECT_TRUE(record.imageCapture());
    EXPECT_EQ(record.recordingFolder(), QStringLiteral("/rec/\u65e5\u672c"));
    EXPECT_TRUE(record.udp());
    EXPECT_EQ(record.storedMark(), 1);
    EXPECT_TRUE(record.recording());
    EXPECT_EQ(record.cascadePath(), QStringLiteral("/c/faces.xml"));
    // Exact equality holds because the double read back is the one the script packed, not a value
    // recomputed from text.
    EXPECT_EQ(record.scaleFactor(), 1.30);
    EXPECT_EQ(record.minNeighbours(), 4);
}

TEST(CameraRecordLayout, WhatTheAccessorsWriteUnpacksInPythonAndLeavesReservedBytes)
{
    CameraRecord record = referenceRecord();
    // The script reports text fields as hex of their encoding, hence hexOf on the expected side,
    // and numbers and flags as decimal text.
    const auto before = fieldsOf(runReference(QStringLiteral("read-record"), bytesOf(record)));
    // Guards the last comparison in this test: with no reserved bytes reported, that equality
    // would pass without checking anything.
    ASSERT_FALSE(before.value("reserved").isEmpty());

    const QString name = QStringLiteral("Porte ") + QString::fromUcs4(U"\U0001F600");
    record.setCameraName(name);
    record.setConnectionString(QStringLiteral("http://u:p@127.0.0.1/x"));
    record.setRoiColour(0);
    record.setCameraNumber(3);
    record.setRecordingFolder(QStringLiteral("/tmp/r"));
    record.setUdp(false);
    record.setStoredMark(0);
    record.setRecording(false);
    record.setCascadePath(QStringLiteral("/other.xml"));
    record.setScaleFactor(1.02);
    record.setMinNeighbours(20);

    const auto after = fieldsOf(runReference(QStringLiteral("read-record"), bytesOf(record)));
    EXPECT_EQ(after.value("name"), hexOf(name));
    EXPECT_EQ(after.value("connection"), hexOf(QStringLiteral("http://u:p@127.0.0.1/x")));
    EXPECT_EQ(after.value("roi"), "0");
    EXPECT_EQ(after.value("number"), "3");
    EXPECT_EQ(after.value("folder"), hexOf(QStringLiteral("/tmp/r")));
    EXPECT_EQ(after.value("udp"), "0");
    EXPECT_EQ(after.value("stored"), "0");
    EXPECT_EQ(after.value("recording"), "0");
    EXPECT_EQ(after.value("cascade"), hexOf(QStringLiteral("/other.xml")));
    EXPECT_EQ(after.value("scale"), "1.02");
    EXPECT_EQ(after.value("neighbours"), "20");
    // Not one byte that no field owns, nor the image-capture flag, has changed.
    EXPECT_EQ(after.value("image_capture"), before.value("image_capture"));
    EXPECT_EQ(after.value("reserved"), before.value("reserved"));
}

TEST(CameraRecordLayout, TextsStopAtTheirFieldAndNeverSplitAPair)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString given;
        QString kept;
    } cases[] = {
        {QString(40, u'a'), QString(31, u'a')},
        {QString(31, u'b'), QString(31, u'b')},
        {QString(30, u'c') + smile, QString(30, u'c')}, // the pair would end in unit 32
        {QString(29, u'd') + smile, QString(29, u'd') + smile},
        {QString(), QString()},
    };
    // The name field holds 32 units including its NUL, so at most 31 are kept. 40 'a' become 31;
    // 31 'b' fit exactly; 30 'c' plus a pair would need units 31 and 32 and leave no NUL, so the
    // whole pair is dropped; 29 'd' plus the pair ends at unit 31 and is kept.
    const CameraRecord reference = referenceRecord();
    for (const Case& c : cases) {
        // Every case starts from the same filled reference, so a stray write outside the name
        // would differ from non-zero neighbours rather than hide among zeros.
        CameraRecord record = reference;
        record.setCameraName(c.given);
        EXPECT_EQ(record.cameraName(), c.kept) << c.given.size();
        // Nothing outside the name's 64 bytes changed.
        const auto& before = reference.bytes();
        const auto& after = record.bytes();
        constexpr int kFirst = CameraRecord::Layout::kName;
        constexpr int kEnd = kFirst + 2 * CameraRecord::Layout::kNameUnits;
        // The range before kName and the range from kEnd to the end together cover every byte
        // except the name's own 2 * kNameUnits.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + kFirst, after.begin()));
        EXPECT_TRUE(std::equal(before.begin() + kEnd, before.end(), after.begin() + kEnd));
    }
}

TEST(CameraRecordLayout, AFieldWithoutItsNulDecodesToItsWidthLessOne)
{
    CameraRecord record;
    // Fill the whole 64-unit connection field with 'x' and no NUL.
    for (int i = 0; i < 64; ++i) {
        // Each UTF-16 unit is stored low byte first, so 'x' goes in the even byte and zero in the
        // odd byte.
        record.bytes()[CameraRecord::Layout::kConnection + 2 * i] = 'x';
        record.bytes()[CameraRecord::Layout::kConnection + 2 * i + 1] = 0;
    }
    // When no NUL is found, decoding stops one unit short of the width, so 64 units of 'x' decode
    // to 63 characters.
    EXPECT_EQ(record.connectionString(), QString(63, u'x'));
}

// A fixture with the camera file in the test's temporary APPDATA.
class CameraFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty key is set here and again in TearDown. A key set by one test, as in the
        // changed-key test, then never carries into the next, and decrypting with kBuiltInKey
        // stays valid.
        setDefaultKey(QString());
        m_path = monitor::cameraFilePath();
        // Removing the file and every Cameras.dat* sibling clears the .bad and .bad2 files that
        // loading sets aside. Each test then starts as a first start, with no set-aside name
        // already taken.
        QFile::remove(m_path);
        for (const QString& name : QDir(QFileInfo(m_path).path()).entryList({"Cameras.dat*"}))
            QFile::remove(QFileInfo(m_path).path() + "/" + name);
    }
    void TearDown() override { setDefaultKey(QString()); }

public:
    // Builds a path in the camera file's folder, so the tests can name set-aside files next to it.
    QString path(const QString& name = QStringLiteral("Cameras.dat")) const
    {
        return QFileInfo(m_path).path() + "/" + name;
    }

protected:
    QString m_path;
};

TEST_F(CameraFile, LivesInTheProductDataFolder)
{
    EXPECT_EQ(m_path, qEnvironmentVariable("APPDATA") + "/Vorandel/Cameras.dat");
}

TEST_F(CameraFile, FirstStartWritesFourBlankSlotsForItsOwnerOnly)
{
    CameraStore store;
    monitor::CameraRuns runs(store); // the cameras' record copies follow the store
    // Constructing the store and runs does not touch the file; load() is the call that finds no
    // file and writes the blank one.
    const CameraLoad load = store.load();
    EXPECT_EQ(load.outcome, CameraLoad::Outcome::Fresh);
    EXPECT_TRUE(monitor::cameraLoadText(load).isEmpty());
    const QByteArray file = platform::testing::readFile(m_path);
    ASSERT_EQ(file.size(), 4 * kSlot);
    const auto permissions = QFileInfo(m_path).permissions();
    // QFileDevice keeps the owner's read, write and execute flags in 0x7000. Masking with it
    // expects read and write but not execute for the owner.
    EXPECT_EQ(permissions & 0x7000, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(permissions & 0x0077, 0); // nothing for the group or others
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(store.record(k), CameraRecord()) << k;
        EXPECT_EQ(runs.video(k).snapshot(), CameraRecord()) << k;
        // Each blank slot must decrypt under the built-in key to kSize zero bytes, so a fresh file
        // is four encryptions of an all-zero record.
        const auto plain = opensslDecrypt(kBuiltInKey, file.mid(k * kSlot, kSlot));
        ASSERT_TRUE(plain.has_value()) << k;
        EXPECT_EQ(*plain, QByteArray(CameraRecord::kSize, '\0')) << k;
    }
}

TEST_F(CameraFile, ASlotOpensslEncryptedLoadsIntoTheRightFields)
{
    const CameraRecord reference = referenceRecord();
    QByteArray file = encrypted(reference);
    ASSERT_EQ(file.size(), kSlot);
    // Slots 0 and 2 hold the reference and slots 1 and 3 are blank, so a record loaded into the
    // wrong slot would show as a mismatch.
    file += encrypted(CameraRecord()) + encrypted(reference) + encrypted(CameraRecord());
    ASSERT_TRUE(writeBytes(m_path, file));
    CameraStore store;
    monitor::CameraRuns runs(store); // the cameras' record copies follow the store
    EXPECT_EQ(store.load().outcome, CameraLoad::Outcome::Loaded);
    EXPECT_EQ(store.record(0), reference);
    EXPECT_EQ(store.record(1), CameraRecord());
    EXPECT_EQ(store.record(2), reference);
    EXPECT_EQ(runs.video(2).snapshot(), reference);
    EXPECT_EQ(platform::testing::readFile(m_path), file); // loading writes nothing
}

// The loading table: a file as it is found, and what loading makes of it.
struct LoadCase {
    const char* name;
    // Writes the file, or files beside it, before the store is made.
    std::function<void(const CameraFile&)> prepare;
    CameraLoad::Outcome outcome;
    const char* setAsideName; // "" when nothing is set aside
    // Runs after loading and receives the file's bytes from before loading, so a case can check
    // that a set-aside copy holds exactly what was found.
    std::function<void(const CameraFile&, const CameraStore&, const QByteArray& before)> check;
};

// Lets googletest print a failing parameter by its name instead of dumping the function objects.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class CameraFileLoading : public CameraFile, public ::testing::WithParamInterface<LoadCase> {};

QByteArray foreignKeyFile()
{
    QByteArray file;
    // Each slot is a valid encryption of kSize 'k' bytes under a different key. The file has the
    // right length and slot layout and fails only at decryption.
    for (int k = 0; k < 4; ++k)
        file += opensslEncrypt(QStringLiteral("anotherkeyatallx"), QByteArray(CameraRecord::kSize, 'k')).value_or(QByteArray());
    return file;
}

void expectFreshBlankFile(const CameraFile& fixture, const CameraStore& store)
{
    const QByteArray file = platform::testing::readFile(fixture.path());
    EXPECT_EQ(file.size(), 4 * kSlot);
    // 0x0077 masks every read, write and execute flag for the group and for others.
    EXPECT_EQ(QFileInfo(fixture.path()).permissions() & 0x0077, 0); // nobody but the owner
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(store.record(k), CameraRecord());
        // value_or("?") turns a failed decryption into a value that compares unequal, instead of
        // dereferencing an empty optional.
        EXPECT_EQ(opensslDecrypt(kBuiltInKey, file.mid(k * kSlot, kSlot)).value_or("?"), QByteArray(CameraRecord::kSize, '\0'));
    }
}

TEST_P(CameraFileLoading, FollowsTheTable)
{
    const LoadCase& c = GetParam();
    c.prepare(*this);
    // Read after prepare but before a store exists, so this is the file exactly as loading will
    // find it.
    const QByteArray before = platform::testing::readFile(m_path);
    CameraStore store;
    const CameraLoad load = store.load();
    EXPECT_EQ(load.outcome, c.outcome);
    // The table's empty string means nothing was set aside, so the load's name must then be empty
    // too.
    EXPECT_EQ(load.setAsideName, QString::fromLatin1(c.setAsideName));
    c.check(*this, store, before);
}

// Each case runs in a fresh fixture, so the files one case's prepare writes are removed before the
// next case starts.
const LoadCase kLoadCases[] = {
    {"EmptyFileIsAFirstStart", [](const CameraFile& f) { writeBytes(f.path(), {}); }, CameraLoad::Outcome::Fresh, "",
     [](const CameraFile& f, const CameraStore& s, const QByteArray&) { expectFreshBlankFile(f, s); }},
    // Slots past the end hold nothing a save could overwrite.
    {"OneValidSlotLeavesTheLengthAlone",
     [](const CameraFile& f) { writeBytes(f.path(), encrypted(referenceRecord())); }, CameraLoad::Outcome::Loaded, "",
     [](const CameraFile& f, const CameraStore& s, const QByteArray& before) {
         // A file of one good slot keeps its length: loading neither pads it to four slots nor
         // sets it aside.
         EXPECT_EQ(platform::testing::readFile(f.path()), before);
         EXPECT_FALSE(QFileInfo::exists(f.path("Cameras.dat.bad")));
         EXPECT_EQ(s.record(0), referenceRecord());
         for (int k = 1; k < 4; ++k)
             EXPECT_EQ(s.record(k), CameraRecord());
     }},
    {"ForeignKeyIsSetAsideWhole", [](const CameraFile& f) { writeBytes(f.path(), foreignKeyFile()); },
     CameraLoad::Outcome::SetAside, "Cameras.dat.bad",
     [](const CameraFile& f, const CameraStore& s, const QByteArray& before) {
         // The set-aside copy holds the foreign-key file byte for byte, and the file in its place
         // is a fresh blank one.
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad")), before);
         expectFreshBlankFile(f, s);
     }},
    {"ShortFileIsSetAsideWhole", [](const CameraFile& f) { writeBytes(f.path(), QByteArray(100, 'z')); },
     CameraLoad::Outcome::SetAside, "Cameras.dat.bad",
     [](const CameraFile& f, const CameraStore& s, const QByteArray&) {
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad")), QByteArray(100, 'z'));
         expectFreshBlankFile(f, s);
     }},
    {"ASecondBadFileNeverReplacesTheFirst",
     [](const CameraFile& f) {
         // Takes the first set-aside name, so loading has to choose the next free one instead of
         // overwriting this file.
         writeBytes(f.path("Cameras.dat.bad"), "first");
         writeBytes(f.path(), foreignKeyFile());
     },
     CameraLoad::Outcome::SetAside, "Cameras.dat.bad2",
     [](const CameraFile& f, const CameraStore& s, const QByteArray& before) {
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad")), "first");
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad2")), before);
         expectFreshBlankFile(f, s);
     }},
    // Its next save would overwrite bytes nobody was told about: the file is kept whole and
    // the new one holds the cameras that did read.
    {"ADamagedLaterSlotSetsTheFileAsideAndKeepsTheOthers",
     [](const CameraFile& f) {
         const QByteArray good = encrypted(referenceRecord());
         // Slot 2 is kSlot bytes of 'x': the right length, but it does not decrypt.
         writeBytes(f.path(), good + good + QByteArray(kSlot, 'x') + good);
     },
     CameraLoad::Outcome::SetAside, "Cameras.dat.bad",
     [](const CameraFile& f, const CameraStore& s, const QByteArray& before) {
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad")), before);
         const QByteArray file = platform::testing::readFile(f.path());
         ASSERT_EQ(file.size(), 4 * kSlot);
         for (int k : {0, 1, 3}) {
             EXPECT_EQ(s.record(k), referenceRecord()) << k;
             // The slots that read are carried over byte for byte rather than re-encrypted, while
             // the damaged slot is replaced by a blank one under the built-in key.
             EXPECT_EQ(file.mid(k * kSlot, kSlot), before.mid(k * kSlot, kSlot)) << k;
         }
         EXPECT_EQ(s.record(2), CameraRecord());
         EXPECT_EQ(opensslDecrypt(kBuiltInKey, file.mid(2 * kSlot, kSlot)).value_or("?"),
                   QByteArray(CameraRecord::kSize, '\0'));
         EXPECT_EQ(QFileInfo(f.path()).permissions() & 0x0077, 0);
     }},
    {"ALastSlotCutShortCountsAsDamaged",
     [](const CameraFile& f) {
         const QByteArray good = encrypted(referenceRecord());
         // Three and a half slots: the fourth is cut at half its length, so only slot 3 is lost
         // and the file is set aside.
         writeBytes(f.path(), good + good + good + good.left(kSlot / 2));
     },
     CameraLoad::Outcome::SetAside, "Cameras.dat.bad",
     [](const CameraFile& f, const CameraStore& s, const QByteArray& before) {
         EXPECT_EQ(platform::testing::readFile(f.path("Cameras.dat.bad")), before);
         EXPECT_EQ(s.record(2), referenceRecord());
         EXPECT_EQ(s.record(3), CameraRecord());
     }},
};

// The generator names each instance after LoadCase::name, so every name must stay a unique, valid
// test identifier.
INSTANTIATE_TEST_SUITE_P(Table, CameraFileLoading, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(CameraFile, AChangedKeySetsTheOldFileAside)
{
    {
        CameraStore store;
        store.load();
        store.record(1).setCameraName(QStringLiteral("Gate"));
        // A persisting save writes slot 1 under the built-in key, giving the file something to be
        // set aside once the key changes.
        ASSERT_TRUE(store.SaveCameraRecord(1, store.record(1), true));
    }
    const QByteArray written = platform::testing::readFile(m_path);
    // From here on, a file written under the built-in key no longer decrypts.
    setDefaultKey(QStringLiteral("abcdefghijklmnop"));
    CameraStore store;
    const CameraLoad load = store.load();
    EXPECT_EQ(load.outcome, CameraLoad::Outcome::SetAside);
    EXPECT_EQ(monitor::cameraLoadText(load), QStringLiteral("Camera file could not be read. Kept as Cameras.dat.bad."));
    EXPECT_EQ(platform::testing::readFile(path("Cameras.dat.bad")), written);
    // The fresh file is under the new key.
    const QByteArray fresh = platform::testing::readFile(m_path);
    ASSERT_EQ(fresh.size(), 4 * kSlot);
    // The blank slot decrypts only with the new key, so the fresh file was written after the key
    // change.
    EXPECT_EQ(opensslDecrypt(QStringLiteral("abcdefghijklmnop"), fresh.left(kSlot)).value_or("?"),
              QByteArray(CameraRecord::kSize, '\0'));
}

TEST_F(CameraFile, SavingAfterADamagedSlotWritesTheNewFileAndLeavesTheOldOneWhole)
{
    const QByteArray good = encrypted(referenceRecord());
    // Only slot 1 is damaged; slots 0, 2 and 3 are good.
    const QByteArray damaged = good + QByteArray(kSlot, 'x') + good + good;
    ASSERT_TRUE(writeBytes(m_path, damaged));
    CameraStore store;
    const CameraLoad load = store.load();
    ASSERT_EQ(load.outcome, CameraLoad::Outcome::SetAside);
    EXPECT_EQ(monitor::cameraLoadText(load), QStringLiteral("Camera file could not be read. Kept as Cameras.dat.bad."));
    store.record(1).setCameraName(QStringLiteral("Gate"));
    ASSERT_TRUE(store.SaveCameraRecord(1, store.record(1), true));
    // Neither the slot save nor saveAll touches the set-aside copy, checked next.
    ASSERT_TRUE(store.saveAll());
    EXPECT_EQ(platform::testing::readFile(path("Cameras.dat.bad")), damaged);
    CameraStore again;
    // The rewritten file loads without being set aside. Slot 0 is kept from the old file and slot
    // 1 holds the saved change.
    EXPECT_EQ(again.load().outcome, CameraLoad::Outcome::Loaded);
    EXPECT_EQ(again.record(0), referenceRecord());
    EXPECT_EQ(again.record(1).cameraName(), QStringLiteral("Gate"));
}

TEST_F(CameraFile, StoringACameraWithPersistWritesOnlyItsSlot)
{
    const CameraRecord reference = referenceRecord();
    QByteArray file;
    for (int k = 0; k < 4; ++k)
        file += encrypted(reference);
    // Bytes past the four slots show that a slot save overwrites its slot in place instead of
    // rewriting the whole file.
    file += "tail after the slots";
    ASSERT_TRUE(writeBytes(m_path, file));
    CameraStore store;
    monitor::CameraRuns runs(store); // the cameras' record copies follow the store
    ASSERT_EQ(store.load().outcome, CameraLoad::Outcome::Loaded);

    CameraRecord& entry = store.record(2);
    entry.setCameraName(QStringLiteral("Yard"));
    entry.setCameraNumber(0); // the store sets it to the slot
    entry.setStoredMark(0);
    ASSERT_TRUE(store.SaveCameraRecord(2, entry, true));

    const QByteArray after = platform::testing::readFile(m_path);
    // Same length as before: the tail is neither dropped nor moved.
    ASSERT_EQ(after.size(), file.size());
    EXPECT_EQ(after.left(2 * kSlot), file.left(2 * kSlot));
    EXPECT_EQ(after.mid(3 * kSlot), file.mid(3 * kSlot)); // slot 3 and the tail
    const auto plain = opensslDecrypt(kBuiltInKey, after.mid(2 * kSlot, kSlot));
    ASSERT_TRUE(plain.has_value());
    const auto fields = fieldsOf(runReference(QStringLiteral("read-record"), *plain));
    const auto referenceFields = fieldsOf(runReference(QStringLiteral("read-record"), bytesOf(reference)));
    EXPECT_EQ(fields.value("name"), hexOf(QStringLiteral("Yard")));
    EXPECT_EQ(fields.value("number"), "2");
    // A persisting save sets the stored mark to 1, although the entry was given 0.
    EXPECT_EQ(fields.value("stored"), "1");
    EXPECT_EQ(fields.value("image_capture"), referenceFields.value("image_capture"));
    EXPECT_EQ(fields.value("reserved"), referenceFields.value("reserved"));
    // The running camera's copy matches the store after the save, including the number and mark
    // the store set.
    EXPECT_EQ(runs.video(2).snapshot(), store.record(2));
}

TEST_F(CameraFile, ALiveChangeReachesTheWorkerCopyButNotTheFile)
{
    CameraStore store;
    monitor::CameraRuns runs(store); // the cameras' record copies follow the store
    store.load();
    const QByteArray before = platform::testing::readFile(m_path);
    CameraRecord& entry = store.record(3);
    entry.setMinNeighbours(7);
    entry.setImageCapture(true); // no control sets it: a store keeps it as the entry has it
    // With persist false the change reaches the store and the running camera's copy but leaves the
    // file's bytes unchanged.
    ASSERT_TRUE(store.SaveCameraRecord(3, entry, false));
    EXPECT_EQ(platform::testing::readFile(m_path), before);
    EXPECT_EQ(runs.video(3).snapshot().minNeighbours(), 7);
    EXPECT_TRUE(runs.video(3).snapshot().imageCapture());
    // A live save sets the camera number to the slot index too, although this entry was never
    // given one.
    EXPECT_EQ(runs.video(3).snapshot().cameraNumber(), 3);
}

TEST_F(CameraFile, StoringFromAnotherRecordCopiesOnlyWhatTheDialogEdits)
{
    CameraStore store;
    store.load();
    // Image capture is set on the destination and cleared on the source, so the result shows which
    // side the flag came from.
    store.record(1).setImageCapture(true);
    CameraRecord source = referenceRecord();
    source.setImageCapture(false);
    ASSERT_TRUE(store.SaveCameraRecord(1, source, false));
    const CameraRecord& d = store.record(1);
    EXPECT_TRUE(d.imageCapture());
    EXPECT_EQ(d.cameraName(), source.cameraName());
    EXPECT_EQ(d.connectionString(), source.connectionString());
    EXPECT_EQ(d.scaleFactor(), source.scaleFactor());
    // The camera number follows the destination slot, not the source's 2.
    EXPECT_EQ(d.cameraNumber(), 1);
    // The reserved bytes stay zero: they are not copied from the source.
    EXPECT_EQ(d.bytes()[0], 0);
    EXPECT_EQ(d.bytes()[100], 0);
}

TEST_F(CameraFile, SaveAllWritesFourSlotsInOrderAndCloses)
{
    CameraStore store;
    store.load();
    for (int k = 0; k < 4; ++k)
        store.record(k).setCameraName(QStringLiteral("cam %1").arg(k));
    EXPECT_TRUE(store.saveAll());
    EXPECT_FALSE(store.writable());
    const QByteArray file = platform::testing::readFile(m_path);
    ASSERT_EQ(file.size(), 4 * kSlot);
    for (int k = 0; k < 4; ++k) {
        // Slot k must decrypt and carry the name "cam k", so the slots are written in index order.
        const auto plain = opensslDecrypt(kBuiltInKey, file.mid(k * kSlot, kSlot));
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(fieldsOf(runReference(QStringLiteral("read-record"), *plain)).value("name"),
                  hexOf(QStringLiteral("cam %1").arg(k)));
    }
}

TEST_F(CameraFile, ADirectoryInItsPlaceCannotOpenAndEverySaveFails)
{
    // mkpath makes a directory at the file's own path, so the store cannot open the path as a
    // file.
    ASSERT_TRUE(QDir().mkpath(m_path));
    CameraStore store;
    const CameraLoad load = store.load();
    EXPECT_EQ(load.outcome, CameraLoad::Outcome::CannotOpen);
    EXPECT_EQ(monitor::cameraLoadText(load), QStringLiteral("No can do! Cannot open the camera file."));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(store.record(k), CameraRecord());
    // Persisting needs the open file, so this save fails and the failure is reported.
    EXPECT_FALSE(store.SaveCameraRecord(0, store.record(0), true));
    EXPECT_TRUE(store.SaveCameraRecord(0, store.record(0), false)); // live changes still work
    EXPECT_FALSE(store.saveAll());
    // The failed saves leave the directory where it was.
    EXPECT_TRUE(QFileInfo(m_path).isDir());
    // Removed here because the next SetUp's QFile::remove cannot delete a directory.
    QDir(m_path).removeRecursively();
}

TEST_F(CameraFile, AFileWhereTheDataFolderShouldBeWritesNothingAnywhere)
{
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString folder = appData + "/Vorandel";
    QDir(folder).removeRecursively();
    // A plain file takes the data folder's name, so neither the folder nor the camera file inside
    // it can be created.
    ASSERT_TRUE(writeBytes(folder, "not a folder"));
    const QString path = monitor::cameraFilePath();
    EXPECT_EQ(path, folder + "/Cameras.dat");
    // The store is given the computed path explicitly, the one inside the blocked folder.
    CameraStore store(path);
    EXPECT_EQ(store.load().outcome, CameraLoad::Outcome::CannotOpen);
    EXPECT_FALSE(store.saveAll());
    // A failed folder must not lead the store to write the camera file at the filesystem root
    // instead.
    EXPECT_FALSE(QFileInfo::exists("/Cameras.dat"));
    // The file that blocks the folder keeps its content, so nothing was written through it.
    EXPECT_EQ(platform::testing::readFile(folder), "not a folder");
    QFile::remove(folder);
}

} // namespace
