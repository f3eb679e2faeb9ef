// Where a click finds its program, and how it is started.
#include "launcher/core/ProgramStart.h"

#include "launcher/tests/StubProgram.h"
#include "platform/Paths.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using launcher::programPath;
using launcher::testing::writeStubProgram;

// Two temporary folders with spaces in their names; list() gives the own folder first, then the
// install folder.
struct Folders {
    QTemporaryDir own{QDir::tempPath() + "/launcher own-XXXXXX"};
    QTemporaryDir install{QDir::tempPath() + "/launcher install-XXXXXX"};
    QStringList list() const { return {own.path(), install.path()}; }
    QString ownFile(const QString& name) const { return QDir(own.path()).filePath(name); }
    QString installFile(const QString& name) const { return QDir(install.path()).filePath(name); }
};

// A name present in both folders comes from the own folder; present in neither, programPath gives
// no value.
TEST(LauncherProgramPath, OwnFolderFirstThenTheInstallFolder)
{
    Folders folders;
    ASSERT_TRUE(writeStubProgram(folders.own.path(), "Oskarda"));
    ASSERT_TRUE(writeStubProgram(folders.install.path(), "Oskarda"));
    ASSERT_TRUE(writeStubProgram(folders.install.path(), "Quindle"));
    ASSERT_TRUE(writeStubProgram(folders.own.path(), "Scrandle"));

    EXPECT_EQ(programPath("Oskarda", folders.list()), folders.ownFile("Oskarda"));
    EXPECT_EQ(programPath("Quindle", folders.list()), folders.installFile("Quindle"));
    EXPECT_EQ(programPath("Scrandle", folders.list()), folders.ownFile("Scrandle"));
    EXPECT_FALSE(programPath("Fallowin", folders.list()).has_value());
}

// A folder, a link to nothing and a file without the execute bit, all in the own folder, are each
// passed over for the install folder's program.
TEST(LauncherProgramPath, WhatIsNoExecutableFileInTheOwnFolderIsPassedOver)
{
    Folders folders;
    ASSERT_TRUE(writeStubProgram(folders.install.path(), "Oskarda"));
    ASSERT_TRUE(writeStubProgram(folders.install.path(), "Quindle"));
    ASSERT_TRUE(writeStubProgram(folders.install.path(), "Scrandle"));
    ASSERT_TRUE(QDir(folders.own.path()).mkdir("Oskarda"));
    ASSERT_TRUE(QFile::link(folders.ownFile("nowhere"), folders.ownFile("Quindle")));
    QFile plain(folders.ownFile("Scrandle"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    ASSERT_TRUE(plain.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    EXPECT_EQ(programPath("Oskarda", folders.list()), folders.installFile("Oskarda"));
    EXPECT_EQ(programPath("Quindle", folders.list()), folders.installFile("Quindle"));
    EXPECT_EQ(programPath("Scrandle", folders.list()), folders.installFile("Scrandle"));
}

// Empty entries must not be resolved against the working folder, although it holds the stub.
TEST(LauncherProgramPath, EmptyFolderEntriesAreNeverTheCurrentFolder)
{
    QTemporaryDir current;
    ASSERT_TRUE(writeStubProgram(current.path(), "Oskarda"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const auto found = programPath("Oskarda", {QString(), QString()});
    // The working folder is restored before the check, so a failure leaves later tests unaffected.
    QDir::setCurrent(previous);
    EXPECT_FALSE(found.has_value());
}

TEST(LauncherProgramFolders, OwnFolderThenProgramFilesVorandel)
{
    QTemporaryDir root;
    // Quotes and a dollar sign in the name must come back unchanged in the folder list.
    const QString programFiles = QDir(root.path()).filePath("Program Files \"$x\"");
    qputenv("ProgramFiles", programFiles.toLocal8Bit());
    const QStringList folders = launcher::programFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], platform::executableFolder());
    // The install folder entry ends with a slash.
    EXPECT_EQ(folders[1], programFiles + "/Vorandel/");
}

TEST(LauncherRunProgram, StartsWithoutArgumentsInTheCurrentFolderAndNeverWaits)
{
    QTemporaryDir root;
    // A dollar sign, double and single quotes in the path must reach the program unchanged.
    const QString install = QDir(root.path()).filePath("Program Files $HOME \"q\" 'a'/Vorandel");
    ASSERT_TRUE(QDir().mkpath(install));
    // This stub waits for its gate after writing its marker.
    ASSERT_TRUE(writeStubProgram(install, "Oskarda", true));
    qputenv("ProgramFiles", QDir(root.path()).filePath("Program Files $HOME \"q\" 'a'").toLocal8Bit());

    int started = 0;
    QString startedPath;
    // Item 1 is Oskarda.
    ASSERT_TRUE(launcher::startItem(1, [&](const QString& path) {
        ++started;
        startedPath = path;
        return launcher::RunProgram(path);
    }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(startedPath, QDir(install).filePath("Oskarda"));

    // The call has returned while the program still waits for its gate.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return QFile::exists(launcher::testing::markerOf(install, "Oskarda")); },
                                             "the program's marker"));
    // No done file yet: startItem returned while the program still runs.
    EXPECT_FALSE(QFile::exists(launcher::testing::doneOf(install, "Oskarda")));
    // Zero arguments, and the program inherited the test's working folder.
    EXPECT_EQ(launcher::testing::markerLines(install, "Oskarda"), QStringList{"0 " + QDir::currentPath()});

    // Opening the gate lets the stub finish, so no process is left waiting.
    QFile gate(launcher::testing::gateOf(install, "Oskarda"));
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    gate.close();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return QFile::exists(launcher::testing::doneOf(install, "Oskarda")); },
                                             "the program ends"));
}

TEST(LauncherRunProgram, MissingOrFailingProgramsStartNothing)
{
    QTemporaryDir root;
    qputenv("ProgramFiles", root.path().toLocal8Bit());
    int started = 0;
    // Item 2 has no file under ProgramFiles/Vorandel, so the starter is never called.
    EXPECT_FALSE(launcher::startItem(2, [&](const QString&) { return ++started, true; }));
    EXPECT_EQ(started, 0);

    EXPECT_FALSE(launcher::RunProgram(QDir(root.path()).filePath("nothing here")));

    // A file with the execute bit that cannot be executed.
    ASSERT_TRUE(QDir().mkpath(root.path() + "/Vorandel"));
    QFile broken(root.path() + "/Vorandel/Quindle");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // An executable header followed by nonsense: the file has the execute bit but cannot run.
    broken.write("\x7f" "ELF not really");
    broken.close();
    ASSERT_TRUE(broken.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // With the default starter, the failed run makes startItem return false.
    EXPECT_FALSE(launcher::startItem(2));
}

// Items are numbered from 1 to kItemCount, the thirteen icons; 0 and 14 lie outside and must not
// reach the starter.
TEST(LauncherRunProgram, ItemNumbersOutsideTheBarStartNothing)
{
    int started = 0;
    const auto count = [&](const QString&) { return ++started, true; };
    EXPECT_FALSE(launcher::startItem(0, count));
    EXPECT_FALSE(launcher::startItem(14, count));
    EXPECT_EQ(started, 0);
}

} // namespace
