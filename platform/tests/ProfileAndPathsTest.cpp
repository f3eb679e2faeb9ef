/*
 * Tests the platform helpers for settings and files: ProfileStore reading and writing typed values
 * in the per-application file QSettings uses, and its handling of a profile or lock path that is
 * not a regular file. It also covers the data and install folders taken from environment
 * variables, file name and separator helpers, the time stamp, renameNoReplace, the folder sort
 * order and samePath. Expected paths are built from XDG_CONFIG_HOME and APPDATA, so both must
 * point at a scratch location. The Paths tests that change environment variables put back the
 * saved value before returning.
 */
#include "platform/FolderOrder.h"
#include "platform/Paths.h"
#include "platform/TimeStamp.h"
#include "platform/Profile.h"
#include "platform/testing/PipeInPlace.h"
#include "platform/testing/UnwritableProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

// Two stores named for different applications keep separate data: what one writes is absent from
// the other, and a key never written reads as no value rather than an empty array.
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
    // Once the profile is made unwritable the write must report false instead of claiming success.
    ASSERT_TRUE(makeProfileUnwritable());
    ProfileStore store("Brixtrain");
    EXPECT_FALSE(store.writeBinary("CProject_Name", "Data", QByteArray("abc")));
}

TEST(Profile, IsTheOneFileQSettingsGivesTheApplication)
{
    const ProfileStore store("Brixtrain");
    // filePath must match QSettings' own file name for the same organisation and application, so
    // either side reads what the other writes; the second check pins the layout under
    // XDG_CONFIG_HOME.
    EXPECT_EQ(store.filePath(), QSettings(kProfileOrganisation, "Brixtrain").fileName());
    EXPECT_EQ(store.filePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Local AppWizard-Generated Applications/Brixtrain.conf");
    EXPECT_FALSE(store.isDamaged()); // absent is sound

    // What the store writes, QSettings reads, and the other way round.
    ProfileStore written("Stillara");
    ASSERT_TRUE(written.writeBinary("CStillaraDlg_Source", "Data", QByteArray("\x00\x01", 2)));
    EXPECT_EQ(QSettings(kProfileOrganisation, "Stillara").value("CStillaraDlg_Source/Data").toByteArray(),
              QByteArray("\x00\x01", 2));
    // The temporary QSettings is destroyed at the end of the statement, which writes the value to
    // disk before the store reads it.
    QSettings(kProfileOrganisation, "Stillara").setValue("Keys/Default", "typed by hand");
    EXPECT_EQ(written.readText("Keys", "Default").value_or("<none>"), "typed by hand");
    EXPECT_FALSE(written.readText("Keys", "Other").has_value());
}

namespace {

// Four ways the settings path, or the ".lock" path beside it, can be something other than a
// regular file.
enum class Damage { PipeAsFile, FolderAsFile, LinkToPipe, PipeAsLock };

struct DamageCase {
    const char* name;
    Damage damage;
};

class DamagedProfile : public ::testing::TestWithParam<DamageCase> {};

// Something that is not a regular file where the profile (or the lock that writes take) should
// be: nothing opens it, reads give the defaults, writes fail at once, and it stays as it was.
TEST_P(DamagedProfile, IsNeverOpenedReadsNothingAndWritesFail)
{
    // Each case uses its own application name, so files made by one case never meet those of
    // another.
    ProfileStore store(QString("Damaged") + GetParam().name);
    const QString file = store.filePath();
    // Only the pipe cases fill this; made() is checked right after the switch so a pipe that could
    // not be created stops the test instead of letting it pass for nothing.
    std::optional<platform::testing::PipeInPlace> pipe;
    switch (GetParam().damage) {
    case Damage::PipeAsFile:
        pipe.emplace(file);
        break;
    case Damage::FolderAsFile:
        ASSERT_TRUE(QDir().mkpath(file));
        break;
    case Damage::LinkToPipe:
        pipe.emplace(file + ".fifo");
        // The pipe sits beside the settings file and a link at the settings path points to it, so
        // the store meets the pipe only by following the link.
        ASSERT_TRUE(QFile::link(file + ".fifo", file));
        break;
    case Damage::PipeAsLock:
        pipe.emplace(file + ".lock");
        break;
    }
    ASSERT_TRUE(!pipe || pipe->made());

    // A lock that is no regular file only stops writes: there is nothing to read yet.
    EXPECT_EQ(store.isDamaged(), GetParam().damage != Damage::PipeAsLock);
    EXPECT_FALSE(store.readBinary("CProject_Name", "Data").has_value());
    EXPECT_FALSE(store.readInt("Vorandel", "X").has_value());
    EXPECT_FALSE(store.readText("Keys", "Default").has_value());
    EXPECT_FALSE(store.writeBinary("CProject_Name", "Data", QByteArray("abc")));
    EXPECT_FALSE(store.writeInt("Vorandel", "X", 3));
    // The same message is expected in every case, the lock case included, and it names the
    // settings path rather than the lock.
    EXPECT_EQ(damagedProfileText(store), "Settings " + file + " cannot be read (not a regular file): defaults are used.");

    if (pipe) {
        EXPECT_FALSE(pipe->openedForReading());
        EXPECT_TRUE(pipe->stillAPipe());
    }
    EXPECT_EQ(QFileInfo(file).isDir(), GetParam().damage == Damage::FolderAsFile);
    EXPECT_EQ(QFileInfo(file).isSymLink(), GetParam().damage == Damage::LinkToPipe);
    // Counting the entries in the settings folder proves nothing was created next to the damage:
    // one entry, or two for the link and its pipe.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              GetParam().damage == Damage::LinkToPipe ? 2 : 1)
        << "nothing is written beside it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedProfile,
                         ::testing::Values(DamageCase{"PipeAsFile", Damage::PipeAsFile},
                                           DamageCase{"FolderAsFile", Damage::FolderAsFile},
                                           DamageCase{"LinkToPipe", Damage::LinkToPipe},
                                           DamageCase{"PipeAsLock", Damage::PipeAsLock}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A link to a regular file counts as sound; after the write the path is still a link, so writes
// must not replace the link with a new file.
TEST(Profile, ALinkToARegularFileIsFollowed)
{
    ProfileStore store("Linked");
    const QString real = qEnvironmentVariable("XDG_CONFIG_HOME") + "/elsewhere.conf";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store.filePath()).absolutePath()));
    // Opening WriteOnly creates the target as an empty file; the temporary QFile closes it at the
    // end of the statement.
    QFile(real).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(real, store.filePath()));
    EXPECT_FALSE(store.isDamaged());
    ASSERT_TRUE(store.writeInt("Vorandel", "X", 7));
    EXPECT_EQ(store.readInt("Vorandel", "X").value_or(0), 7);
    EXPECT_TRUE(QFileInfo(store.filePath()).isSymLink());
}

TEST(Paths, ProductDataFolderFollowsAppData)
{
    const QString appData = qEnvironmentVariable("APPDATA");
    ASSERT_FALSE(appData.isEmpty());
    const QString folder = productDataFolder();
    EXPECT_EQ(folder, QDir(appData).filePath("Vorandel"));
    // productDataFolder is expected to leave the folder existing, not only to name it.
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // With APPDATA unset the generic data location is used instead; the variable is put back so
    // later tests still find it.
    qunsetenv("APPDATA");
    EXPECT_EQ(applicationDataFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    qputenv("APPDATA", appData.toLocal8Bit());
}

TEST(Paths, InstallFolderFollowsProgramFiles)
{
    const QByteArray saved = qgetenv("ProgramFiles");
    qputenv("ProgramFiles", "/somewhere");
    // The result ends in a separator both with and without ProgramFiles, so a file name can be
    // appended directly.
    EXPECT_EQ(installFolder(), "/somewhere/Vorandel/");
    qunsetenv("ProgramFiles");
    EXPECT_EQ(installFolder(), "/opt/Vorandel/");
    qputenv("ProgramFiles", saved);
}

TEST(Paths, FileNameCutsAfterEitherSlash)
{
    // Both separators count wherever they appear, so a mixed path is cut after the last one of
    // either kind.
    EXPECT_EQ(fileNameOf("D:\\cascades\\faces.xml"), "faces.xml");
    EXPECT_EQ(fileNameOf("/home/a/faces.xml"), "faces.xml");
    EXPECT_EQ(fileNameOf("a/b\\c.xml"), "c.xml");
    EXPECT_EQ(fileNameOf("plain.xml"), "plain.xml");
}

TEST(TimeStamp, LeadingBlankThenDateAndTimeWithDashes)
{
    const QDateTime time(QDate(2026, 12, 13), QTime(15, 16, 17));
    // Fields are zero-padded, the time uses dashes instead of colons, and the leading blank is
    // part of the value.
    EXPECT_EQ(platform::fileTimeStamp(time), " 2026-12-13 15-16-17");
    EXPECT_EQ(platform::fileTimeStamp(QDateTime(QDate(2024, 5, 1), QTime(4, 3, 7))), " 2024-05-01 04-03-07");
}

TEST(Paths, FolderSeparatorsInANamePart)
{
    for (const char* part : {"../x", "a/b", "a\\b", "/", "\\"})
        EXPECT_TRUE(holdsFolderSeparator(QString::fromLatin1(part))) << part;
    // Dots alone are no separator: only a slash or a backslash anywhere in the part counts.
    for (const char* part : {"", "img", "still-", "a.b", ".."})
        EXPECT_FALSE(holdsFolderSeparator(QString::fromLatin1(part))) << part;
}

namespace {

// ASSERT_TRUE inside a helper returns only from the helper, so a failed open records a failure
// while the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as the marker text, so a failed comparison shows a clear
    // value instead of an empty one.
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

    // Refused renames must leave both sides as they were: a file over a file, a file over a folder
    // and a folder over a folder all fail.
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(readFile(dir.filePath("a")), "A");
    EXPECT_EQ(readFile(dir.filePath("b")), "B");
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("e")));
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("d"), dir.filePath("e")));
    EXPECT_EQ(readFile(dir.filePath("d/inner")), "I");

    // Renaming to a free name moves a file, and moves a folder together with its contents.
    EXPECT_TRUE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("c")));
    EXPECT_EQ(readFile(dir.filePath("c")), "A");
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    EXPECT_TRUE(platform::renameNoReplace(dir.filePath("d"), dir.filePath("f")));
    EXPECT_EQ(readFile(dir.filePath("f/inner")), "I");
}

} // namespace

TEST(FolderOrder, ByNameIgnoringCaseThenAFixedOrderForCaseTwins)
{
    // Worked order: ignoring case, "a1.png" comes before "a10.png" because '.' sorts before '0',
    // and "a10.png" before "A2.png" because characters are compared one by one, not as numbers;
    // "B.png" and "b.png" are equal ignoring case and upper case goes first.
    QStringList names = {"b.png", "B.png", "a10.png", "A2.png", "a1.png", "Zeta", "alpha"};
    platform::sortInFolderOrder(names);
    EXPECT_EQ(names, QStringList({"a1.png", "a10.png", "A2.png", "alpha", "B.png", "b.png", "Zeta"}));
    // folderOrderLess is a strict order: a name is never less than itself, and of a case pair only
    // upper before lower holds.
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
    // Paths are compared after links, ".." and trailing slashes are resolved; the last check shows
    // a path that does not exist still equals itself with a slash added.
    EXPECT_TRUE(platform::samePath(a, a + "/"));
    EXPECT_TRUE(platform::samePath(a, dir.filePath("link")));
    EXPECT_TRUE(platform::samePath(a, dir.filePath("b/../a")));
    EXPECT_FALSE(platform::samePath(a, dir.filePath("b")));
    EXPECT_TRUE(platform::samePath(dir.filePath("gone"), dir.filePath("gone/")));
}
