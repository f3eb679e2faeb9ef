#include "platform/FolderOrder.h"
#include "platform/Paths.h"
#include "platform/TimeStamp.h"
#include "platform/Profile.h"
#include "platform/testing/UnwritableProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Profile, BinaryValuesRoundTripPerApplication)
{
    ProfileStore trainer("Brixtrain");
    ProfileStore analyzer("Oskarda");
    const QByteArray blob("\x01\x00\xff\x10", 4);
    ASSERT_TRUE(trainer.writeBinary("CProject_Name", "Data", blob));
    EXPECT_EQ(trainer.readBinary("CProject_Name", "Data").value(), blob);
    EXPECT_FALSE(analyzer.readBinary("CProject_Name", "Data").has_value());
    EXPECT_FALSE(trainer.readBinary("CProject_Name", "Other").has_value());

    ASSERT_TRUE(trainer.writeInt("Bar", "X", -40));
    EXPECT_EQ(trainer.readInt("Bar", "X").value(), -40);
}

TEST(Profile, AFailedWriteIsReported)
{
    ASSERT_TRUE(makeProfileUnwritable());
    ProfileStore store("Brixtrain");
    EXPECT_FALSE(store.writeBinary("CProject_Name", "Data", QByteArray("abc")));
}

TEST(Paths, ProductDataFolderFollowsAppData)
{
    const QString appData = qEnvironmentVariable("APPDATA");
    ASSERT_FALSE(appData.isEmpty());
    const QString folder = productDataFolder();
    EXPECT_EQ(folder, QDir(appData).filePath("Vorandel"));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    qunsetenv("APPDATA");
    EXPECT_EQ(applicationDataFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    qputenv("APPDATA", appData.toLocal8Bit());
}

TEST(Paths, InstallFolderFollowsProgramFiles)
{
    const QByteArray saved = qgetenv("ProgramFiles");
    qputenv("ProgramFiles", "/somewhere");
    EXPECT_EQ(installFolder(), "/somewhere/Vorandel/");
    qunsetenv("ProgramFiles");
    EXPECT_EQ(installFolder(), "/opt/Vorandel/");
    qputenv("ProgramFiles", saved);
}

TEST(Paths, FileNameCutsAfterEitherSlash)
{
    EXPECT_EQ(fileNameOf("D:\\cascades\\faces.xml"), "faces.xml");
    EXPECT_EQ(fileNameOf("/home/a/faces.xml"), "faces.xml");
    EXPECT_EQ(fileNameOf("a/b\\c.xml"), "c.xml");
    EXPECT_EQ(fileNameOf("plain.xml"), "plain.xml");
}

TEST(TimeStamp, LeadingBlankThenDateAndTimeWithDashes)
{
    const QDateTime time(QDate(2026, 12, 13), QTime(15, 16, 17));
    EXPECT_EQ(platform::fileTimeStamp(time), " 2026-12-13 15-16-17");
    EXPECT_EQ(platform::fileTimeStamp(QDateTime(QDate(2024, 5, 1), QTime(4, 3, 7))), " 2024-05-01 04-03-07");
}

TEST(Paths, FolderSeparatorsInANamePart)
{
    for (const char* part : {"../x", "a/b", "a\\b", "/", "\\"})
        EXPECT_TRUE(holdsFolderSeparator(QString::fromLatin1(part))) << part;
    for (const char* part : {"", "img", "still-", "a.b", ".."})
        EXPECT_FALSE(holdsFolderSeparator(QString::fromLatin1(part))) << part;
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(RenameNoReplace, NeverReplacesAnExistingTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("a"), "A");
    writeFile(dir.filePath("b"), "B");
    QDir(dir.path()).mkdir("d");
    QDir(dir.path()).mkdir("e");
    writeFile(dir.filePath("d/inner"), "I");

    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(readFile(dir.filePath("a")), "A");
    EXPECT_EQ(readFile(dir.filePath("b")), "B");
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("e")));
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("d"), dir.filePath("e")));
    EXPECT_EQ(readFile(dir.filePath("d/inner")), "I");

    EXPECT_TRUE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("c")));
    EXPECT_EQ(readFile(dir.filePath("c")), "A");
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    EXPECT_TRUE(platform::renameNoReplace(dir.filePath("d"), dir.filePath("f")));
    EXPECT_EQ(readFile(dir.filePath("f/inner")), "I");
}

} // namespace

TEST(FolderOrder, ByNameIgnoringCaseThenAFixedOrderForCaseTwins)
{
    QStringList names = {"b.png", "B.png", "a10.png", "A2.png", "a1.png", "Zeta", "alpha"};
    platform::sortInFolderOrder(names);
    EXPECT_EQ(names, QStringList({"a1.png", "a10.png", "A2.png", "alpha", "B.png", "b.png", "Zeta"}));
    EXPECT_FALSE(platform::folderOrderLess("b", "B"));
    EXPECT_TRUE(platform::folderOrderLess("B", "b"));
    EXPECT_FALSE(platform::folderOrderLess("x", "x"));
}

TEST(SamePath, ResolvesLinksAndTrailingSlash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a");
    QDir(dir.path()).mkdir("a");
    QDir(dir.path()).mkdir("b");
    ASSERT_TRUE(QFile::link(a, dir.filePath("link")));
    EXPECT_TRUE(platform::samePath(a, a + "/"));
    EXPECT_TRUE(platform::samePath(a, dir.filePath("link")));
    EXPECT_TRUE(platform::samePath(a, dir.filePath("b/../a")));
    EXPECT_FALSE(platform::samePath(a, dir.filePath("b")));
    EXPECT_TRUE(platform::samePath(dir.filePath("gone"), dir.filePath("gone/")));
}
