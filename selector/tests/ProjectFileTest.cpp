/*
 * Covers the project file, which encodes the header and the rows into fixed-size records, saves
 * them as one encrypted slot each through CFlatFileEx and loads them back. The tests check round
 * trips, the length limit of each text field, how undecodable, empty and absent files load, where
 * projects live and how stored names are listed. The last test checks the on-disk format with the
 * openssl command-line tool: it decrypts each 2064-byte slot as AES-128-ECB and reads the fields
 * of the 2050-byte record by offset.
 */
#include "platform/testing/TestFiles.h"
#include "foundation/CAESNoWnd.h"
#include "foundation/CFlatFileEx.h"
#include "platform/testing/Wait.h"
#include "selector/core/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using selector::ImageRow;
using selector::LoadedProject;
using selector::ProjectHeader;

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// Builds count rows named /stills/img00.png, img01.png and so on, zero-padded to two digits, each
// with region text "1  i 2 3 4"; numberedRows(2) gives img00 and img01.
std::vector<ImageRow> numberedRows(int count)
{
    std::vector<ImageRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QString("/stills/img%1.png").arg(i, 2, 10, QChar('0')), QString("1  %1 2 3 4").arg(i)});
    return rows;
}

TEST(ProjectRecord, RoundTripTable)
{
    const QString surrogate = QString::fromUtf8("/img/\xF0\x9F\x98\x80 face.png"); // one pair of UTF-16 units
    // 508 UTF-16 units, the longest row text that still fits; 509 are refused further down.
    const QString exactly508 = "/" + QString(507, u'p');
    const std::vector<ImageRow> rows = {
        {"/img/a.png", ""},
        {surrogate, "1  1 2 3 4"},
        {exactly508, "2  1 1 1 1  2 2 2 2"},
        {"/img/five.png", "5  1 1 1 1  2 2 2 2  3 3 3 3  4 4 4 4  5 5 5 5"},
    };
    for (const ImageRow& row : rows)
        EXPECT_EQ(selector::decodeRow(selector::encodeRow(row)), row) << row.path.toStdString();

    const ProjectHeader header{40, 0, true, "/data/stills"};
    const QByteArray record = selector::encodeHeader(header);
    // encodeHeader returns a plain record of exactly kProjectRecordSize bytes; byte 12 carries the
    // boolean, stored as 1.
    ASSERT_EQ(record.size(), selector::kProjectRecordSize);
    EXPECT_EQ(record[12], 1);
    EXPECT_EQ(selector::decodeHeader(record), header);
    // Per these cases, usableVectorSide keeps 40, turns 0 and negative sides into 24, and caps
    // 1000 at 999.
    EXPECT_EQ(selector::usableVectorSide(40), 40);
    EXPECT_EQ(selector::usableVectorSide(0), 24);
    EXPECT_EQ(selector::usableVectorSide(-5), 24);
    EXPECT_EQ(selector::usableVectorSide(1000), 999);
}

TEST(ProjectRecord, FieldWithoutANulIsReadToItsWidth)
{
    QByteArray record(selector::kProjectRecordSize, 'A'); // every unit 0x4141, no NUL anywhere
    const ImageRow row = selector::decodeRow(record);
    // Without a NUL, each text is taken to the full width of its field: kRowTextUnits for row
    // texts, kHeaderFolderUnits for the folder.
    EXPECT_EQ(row.path.size(), selector::kRowTextUnits);
    EXPECT_EQ(row.regionText.size(), selector::kRowTextUnits);
    EXPECT_EQ(selector::decodeHeader(record).imageFolder.size(), selector::kHeaderFolderUnits);
    // Input much shorter than a record decodes to an empty row.
    EXPECT_EQ(selector::decodeRow(QByteArray(5, 'x')), ImageRow{});
}

TEST(ProjectFile, SaveAndLoadKeepEveryRowAndTheHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.proj");
    const ProjectHeader header{40, 0, true, "/data/stills"};
    const std::vector<ImageRow> rows = {{"/b.png", ""}, {"/a.png", " 1 1 2 3 4"}};
    ASSERT_TRUE(selector::saveProject(path, header, rows));
    // One 2064-byte slot for the header plus one per row: 3 × 2064 = 6192 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 3 * 2064);

    const LoadedProject loaded = selector::loadProject(path);
    EXPECT_EQ(loaded.state, LoadedProject::State::Read);
    EXPECT_EQ(loaded.header, header);
    ASSERT_EQ(loaded.rows.size(), 2u);
    EXPECT_EQ(loaded.rows[0], (ImageRow{"/a.png", " 1 1 2 3 4"})); // list order
    EXPECT_EQ(loaded.rows[1], (ImageRow{"/b.png", ""}));
}

TEST(ProjectFile, SaveDeleteSaveShrinksTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.proj");
    std::vector<ImageRow> rows = numberedRows(10);
    ASSERT_TRUE(selector::saveProject(path, {24, 24, false, "/stills"}, rows));
    // Drops four of the ten rows, the ones at indexes 2 to 5.
    rows.erase(rows.begin() + 2, rows.begin() + 6);
    ASSERT_TRUE(selector::saveProject(path, {24, 24, false, "/stills"}, rows));
    // Header plus six rows is 7 × 2064 = 14448, so the second save truncates the file instead of
    // leaving the old tail slots.
    EXPECT_EQ(QFileInfo(path).size(), 14448);
    EXPECT_EQ(selector::loadProject(path).rows.size(), 6u);
}

TEST(ProjectFile, TooLongTextsAreRefusedAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.proj");
    ASSERT_TRUE(selector::saveProject(path, {24, 24, false, "/stills"}, numberedRows(2)));
    // Kept so each refused save can be shown to leave the file untouched.
    const QByteArray before = readFile(path);

    // 509 units, one past the row-text limit.
    const QString long509 = "/" + QString(508, u'p');
    // Three cases: a path too long in the second row, a region text too long, and an image folder
    // of 1018 units. The refusal names the offending text itself, and the rows before it pass.
    const struct {
        ProjectHeader header;
        std::vector<ImageRow> rows;
        QString offender;
    } cases[] = {
        {{24, 24, false, "/stills"}, {{"/a.png", ""}, {long509, ""}}, long509},
        {{24, 24, false, "/stills"}, {{"/a.png", "1" + QString(508, u' ')}}, "1" + QString(508, u' ')},
        {{24, 24, false, "/" + QString(1017, u'f')}, {}, "/" + QString(1017, u'f')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selector::projectTooLongRefusal(c.header, c.rows), "No can do! Too long for a project: " + c.offender);
        EXPECT_FALSE(selector::saveProject(path, c.header, c.rows));
        EXPECT_EQ(readFile(path), before);
    }
    // The largest texts that pass: a 1017-unit folder with a 508-unit path and a 508-unit region
    // text give no refusal.
    EXPECT_FALSE(selector::projectTooLongRefusal({24, 24, false, "/" + QString(1016, u'f')},
                                                 {{"/" + QString(507, u'p'), QString(508, u' ')}}));
}

TEST(ProjectFile, UnreadableFilesLoadAsEmpty)
{
    QTemporaryDir dir;
    // The right layout under another key.
    {
        // Written with the Default key, while the slot check at the end decrypts saved projects
        // with the RecordFile key. The braces close the file before it is loaded.
        CFlatFileEx other(dir.filePath("wrongkey.proj"), selector::kProjectRecordSize, CipherKeyKind::Default,
                          CFlatFileEx::OpenMode::ReadWrite);
        ASSERT_TRUE(other.writeAll({selector::encodeHeader({40, 40, true, "/x"}), selector::encodeRow({"/a.png", ""})}));
    }
    QByteArray random(5000, '\0');
    // The fixed seed 11 makes the bytes the same on every run.
    QRandomGenerator generator(11);
    for (auto& b : random)
        b = static_cast<char>(generator.generate());
    writeFile(dir.filePath("random.proj"), random);
    writeFile(dir.filePath("empty.proj"), "");

    // Undecodable content loads as Unreadable, a zero-byte file as Empty and an absent one as
    // Missing. Every case gives no rows, and a header whose sides fall back to 24.
    const struct {
        const char* name;
        LoadedProject::State state;
    } cases[] = {{"wrongkey.proj", LoadedProject::State::Unreadable},
                 {"random.proj", LoadedProject::State::Unreadable},
                 {"empty.proj", LoadedProject::State::Empty},
                 {"missing.proj", LoadedProject::State::Missing}};
    for (const auto& c : cases) {
        const LoadedProject loaded = selector::loadProject(dir.filePath(c.name));
        EXPECT_EQ(loaded.state, c.state) << c.name;
        EXPECT_TRUE(loaded.rows.empty()) << c.name;
        EXPECT_EQ(selector::usableVectorSide(loaded.header.vectorWidth), 24) << c.name;
        EXPECT_EQ(selector::usableVectorSide(loaded.header.vectorHeight), 24) << c.name;
    }
    // Loading a missing project does not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.proj")));
}

TEST(ProjectFile, PathAndNamesInTheDataFolder)
{
    // Projects live in a fixed subfolder of APPDATA.
    const QString data = QDir(qEnvironmentVariable("APPDATA")).filePath("Vorandel");
    // "faces" gets .proj added, while "faces.proj" and "a.proj.old" are used as given.
    EXPECT_EQ(selector::projectPath("faces"), data + "/faces.proj");
    EXPECT_EQ(selector::projectPath("faces.proj"), data + "/faces.proj");
    EXPECT_EQ(selector::projectPath("a.proj.old"), data + "/a.proj.old");
    // projectDisplayName drops a trailing .proj and leaves other names alone.
    EXPECT_EQ(selector::projectDisplayName("faces.proj"), "faces");
    EXPECT_EQ(selector::projectDisplayName("faces"), "faces");

    QTemporaryDir dir;
    // Only regular files ending in lower-case .proj are listed, with the suffix removed. .PROJ,
    // .proj.bak, .txt and the directory f.proj are skipped, while a file named just .proj keeps
    // its full name.
    for (const char* name : {"b.proj", "a.proj", ".proj", "c.PROJ", "d.proj.bak", "e.txt"})
        writeFile(dir.filePath(name), "");
    QDir(dir.path()).mkdir("f.proj");
    QStringList names = selector::storedProjectNames(dir.path());
    // The listing order is not fixed, so it is sorted before comparing.
    names.sort();
    EXPECT_EQ(names, QStringList({".proj", "a", "b"}));
}

TEST(ProjectFile, OutsideReferenceOpensslDecryptsEverySlot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.proj");
    const QString folder = QString::fromUtf8("/data/\xC3\xA9t\xC3\xA9");
    const std::vector<ImageRow> rows = {{"/a.png", "1  10 20 30 40"}, {QString::fromUtf8("/\xE6\x97\xA5.png"), ""}};
    ASSERT_TRUE(selector::saveProject(path, {40, 30, true, folder}, rows));
    const QByteArray file = readFile(path);
    ASSERT_EQ(file.size(), 3 * 2064);
    // openssl -K takes the RecordFile key's UTF-8 bytes, cut or NUL-padded to 16 bytes and written
    // as hex.
    const QByteArray keyHex = cipherKey(CipherKeyKind::RecordFile).toUtf8().leftJustified(16, '\0', true).toHex();

    // Decrypts one slot on its own. openssl's default padding check succeeds per slot and strips
    // 2064 − 2050 = 14 pad bytes, so every slot is padded separately.
    const auto decryptSlot = [&](int slot) {
        const QString in = dir.filePath(QString("slot%1").arg(slot));
        writeFile(in, file.mid(slot * 2064, 2064));
        QProcess openssl;
        openssl.start("openssl", {"enc", "-d", "-aes-128-ecb", "-K", QString::fromLatin1(keyHex), "-in", in});
        EXPECT_TRUE(openssl.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(10))));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        return openssl.readAllStandardOutput();
    };
    // Reads a little-endian signed 32-bit value at a byte offset.
    const auto int32At = [](const QByteArray& b, int offset) {
        return static_cast<qint32>(static_cast<quint8>(b[offset]) | static_cast<quint8>(b[offset + 1]) << 8 |
                                   static_cast<quint8>(b[offset + 2]) << 16 | static_cast<quint32>(static_cast<quint8>(b[offset + 3])) << 24);
    };
    // Reads bytes/2 UTF-16 units and cuts the text at the first NUL.
    const auto utf16At = [](const QByteArray& b, int offset, int bytes) {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + offset), bytes / 2)
            .section(QChar(0), 0, 0);
    };

    const QByteArray header = decryptSlot(0);
    // Header layout: int32 1 at offset 0, the width at 4, the height at 8, the flag at 12, a zero
    // at 13, then the folder in 1018 UTF-16 units (2036 bytes) from offset 14.
    ASSERT_EQ(header.size(), 2050);
    EXPECT_EQ(int32At(header, 0), 1);
    EXPECT_EQ(int32At(header, 4), 40);
    EXPECT_EQ(int32At(header, 8), 30);
    EXPECT_EQ(header[12], 1);
    EXPECT_EQ(header[13], 0);
    EXPECT_EQ(utf16At(header, 14, 2036), folder);
    for (int i = 0; i < 2; ++i) {
        const QByteArray row = decryptSlot(i + 1);
        // Row layout: int32 values 1, 0 and 0, then the path in 509 units (1018 bytes) at offset
        // 14 and the region text in 509 units at 1032, ending at 2050.
        ASSERT_EQ(row.size(), 2050);
        EXPECT_EQ(int32At(row, 0), 1);
        EXPECT_EQ(int32At(row, 4), 0);
        EXPECT_EQ(int32At(row, 8), 0);
        EXPECT_EQ(utf16At(row, 14, 1018), rows[static_cast<std::size_t>(i)].path);
        EXPECT_EQ(utf16At(row, 1032, 1018), rows[static_cast<std::size_t>(i)].regionText);
    }
}

} // namespace
