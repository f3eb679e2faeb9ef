// The copies of Vorandel Setup: what is copied, how, and what a failure leaves.
#include "installer/core/InstallFiles.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/FileCopy.h"
#include "platform/testing/Wait.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using namespace installer::testing;
using installer::InstallFailure;
using installer::installFiles;
using installer::InstallFileList;

// Sixteen names in this fixed order. Only the first entry, the launcher, has a description; every
// later one is empty.
TEST(InstallerFileList, TheSuiteAndItsToolsInOrderWithTheShortcutOnTheLauncher)
{
    QStringList names;
    for (const auto& file : InstallFileList())
        names << file.name;
    EXPECT_EQ(names, (QStringList{"Vorandel", "Oskarda", "Quorrel", "Quindle", "Scrandle", "Fallowin", "Tallybrook",
                                  "Tolvane", "Stillara", "Pelvane", "Monitor", "Confidence", "Brixtrain",
                                  "Brix Quellar", "Brix Vestrel", "Nimbrel"}));
    EXPECT_EQ(InstallFileList().front().description, "Vorandel");
    for (qsizetype i = 1; i < InstallFileList().size(); ++i)
        EXPECT_TRUE(InstallFileList()[i].description.isEmpty());
}

// installFiles calls the callback once for each copied file, with its installed path, and takes an
// optional failure back. Here each call returns none.
TEST(InstallerCopies, AllSixteenArrivedWholeAndASecondRunReplacesThem)
{
    InstallFolders folders;
    ASSERT_TRUE(folders.writeAllSources(1));
    QStringList seen;
    const auto failures = installFiles(folders.source, folders.install, InstallFileList(),
                                       [&](const installer::InstallFile& file, const QString& installed) {
                                           seen << file.name;
                                           EXPECT_EQ(installed, folders.installed(file.name));
                                           return std::optional<InstallFailure>();
                                       });
    EXPECT_TRUE(failures.isEmpty());
    // All sixteen files reach the callback, the install folder is 0755, every file holds its run-1
    // contents, and no temporary is left.
    EXPECT_EQ(seen.size(), 16);
    EXPECT_EQ(modeOf(folders.install), 0755u);
    for (const auto& file : InstallFileList())
        EXPECT_EQ(readFile(folders.installed(file.name)), InstallFolders::contentOf(file.name, 1)) << file.name.toStdString();
    EXPECT_TRUE(leftovers(folders.install).isEmpty());

    // A second run without a callback overwrites every file with its run-2 contents, which differ
    // from run 1 only in the build number.
    ASSERT_TRUE(folders.writeAllSources(2));
    EXPECT_TRUE(installFiles(folders.source, folders.install, InstallFileList()).isEmpty());
    for (const auto& file : InstallFileList())
        EXPECT_EQ(readFile(folders.installed(file.name)), InstallFolders::contentOf(file.name, 2)) << file.name.toStdString();
}

// source is the mode the file is written with; copied is the mode expected after
// copyThroughTemporary.
struct ModeCase {
    const char* name;
    mode_t source;
    mode_t copied;
};

class InstallerCopyMode : public ::testing::TestWithParam<ModeCase> {};

// A program (any execute bit) is installed 0755, any other file 0644: nothing else of the
// source's mode is kept.
TEST_P(InstallerCopyMode, IsTheProgramOrTheFileMode)
{
    InstallFolders folders;
    ASSERT_TRUE(QDir().mkpath(folders.install));
    ASSERT_TRUE(writeFile(folders.sourceOf("Oskarda"), "x", GetParam().source));
    ASSERT_EQ(modeOf(folders.sourceOf("Oskarda")), GetParam().source);
    ASSERT_EQ(platform::copyThroughTemporary(folders.sourceOf("Oskarda"), folders.install, folders.installed("Oskarda")),
              platform::CopyResult::Copied);
    EXPECT_EQ(modeOf(folders.installed("Oskarda")), GetParam().copied);
}

// Any execute bit makes a program. 0601 has only the others' execute bit yet becomes 0755, while
// 0666 has none and becomes 0644. Setuid, setgid, sticky and group or world write bits are all
// dropped.
INSTANTIATE_TEST_SUITE_P(Modes, InstallerCopyMode,
                         ::testing::Values(ModeCase{"Executable", 0755, 0755}, ModeCase{"Plain", 0644, 0644},
                                           ModeCase{"WritableByAll", 0777, 0755}, ModeCase{"SetUserId", 04755, 0755},
                                           ModeCase{"SetGroupIdSticky", 03775, 0755},
                                           ModeCase{"OwnerOnlyProgram", 0700, 0755},
                                           ModeCase{"OwnerOnlyFile", 0600, 0644},
                                           ModeCase{"ExecutableForOthersOnly", 0601, 0755},
                                           ModeCase{"ReadOnlyForOwner", 0400, 0644},
                                           ModeCase{"WritableByAllNotExecutable", 0666, 0644}),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite built under umask 077: programs 0700, a data file 0600, made by the build's own
// tools. Installed under that umask too, every program runs and every file reads for every
// user.
TEST(InstallerCopies, ABuildUnderUmask077InstallsForEveryUser)
{
    InstallFolders folders;
    // The umask stays 077 while the sources are written and installFiles runs. It is restored
    // before any ASSERT can return early, so a failed assertion cannot leave it changed for later
    // tests.
    const mode_t previous = ::umask(077);
    bool written = true;
    for (const auto& file : InstallFileList()) {
        QFile source(folders.sourceOf(file.name));
        // Chained with &&, so after the first failure no further writes are tried. Each program is
        // then set to exactly 0700.
        written = written && source.open(QIODevice::WriteOnly) && source.write(InstallFolders::contentOf(file.name)) > 0;
        source.close();
        written = written && source.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // "notes" gets no chmod, so under umask 077 QFile creates it 0600, as the check below
    // confirms.
    QFile data(folders.sourceOf("notes"));
    written = written && data.open(QIODevice::WriteOnly) && data.write("n") == 1;
    data.close();
    QList<installer::InstallFile> list = InstallFileList();
    // Added with an empty description and no execute bit, so it is the one plain file in the list.
    list.push_back({"notes", {}});
    // installFiles runs only when every source was written; otherwise the empty failure list is
    // never looked at, because the ASSERT below stops first.
    const auto failures = written ? installFiles(folders.source, folders.install, list) : QList<InstallFailure>();
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(modeOf(folders.sourceOf("Oskarda")), 0700u);
    EXPECT_EQ(modeOf(folders.sourceOf("notes")), 0600u);
    for (const auto& file : InstallFileList())
        EXPECT_EQ(modeOf(folders.installed(file.name)), 0755u) << file.name.toStdString();
    EXPECT_EQ(modeOf(folders.installed("notes")), 0644u);
    EXPECT_EQ(modeOf(folders.install), 0755u);
}

// A relative install folder (a relative ProgramFiles) lies in the folder Setup started in,
// whatever the process's current folder is, and every path handed on is absolute.
TEST(InstallerCopies, ARelativeInstallFolderIsTakenAgainstTheFolderSetupStartedIn)
{
    InstallFolders folders;
    ASSERT_TRUE(folders.writeAllSources());
    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    // The current folder moves to an empty temporary one, so a result taken against it would land
    // there instead of under folders.source.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    QStringList handedOn;
    const auto failures = installFiles(folders.source, "relpf/Vorandel", InstallFileList(),
                                       [&](const installer::InstallFile&, const QString& installed) {
                                           handedOn << installed;
                                           return std::optional<InstallFailure>();
                                       });
    // Restored before the checks, so a failing EXPECT still leaves later tests in the original
    // folder.
    QDir::setCurrent(previous);
    EXPECT_TRUE(failures.isEmpty());
    // The relative "relpf/Vorandel" is expected under folders.source, and the first path handed to
    // the callback is the absolute launcher path.
    const QString install = folders.source + "/relpf/Vorandel";
    for (const auto& file : InstallFileList())
        EXPECT_EQ(readFile(install + u'/' + file.name), InstallFolders::contentOf(file.name)) << file.name.toStdString();
    ASSERT_EQ(handedOn.size(), InstallFileList().size());
    EXPECT_EQ(handedOn.first(), install + "/Vorandel");
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(InstallerCopies, ARunningProgramIsReplacedAndKeepsRunning)
{
    InstallFolders folders;
    ASSERT_TRUE(QDir().mkpath(folders.install));
    const QString sleeper = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleeper.isEmpty());
    // A copy of sleep, installed as Oskarda and run for 60 seconds, gives a running program at the
    // install path.
    ASSERT_TRUE(QFile::copy(sleeper, folders.installed("Oskarda")));
    ASSERT_EQ(::chmod(QFile::encodeName(folders.installed("Oskarda")).constData(), 0755), 0);
    QProcess running;
    running.start(folders.installed("Oskarda"), {"60"});
    ASSERT_TRUE(running.waitForStarted(platform::testing::scaledMs(std::chrono::seconds(10))));

    ASSERT_TRUE(writeFile(folders.sourceOf("Oskarda"), "new build"));
    // After the copy through a temporary, the path holds the new bytes and the process that was
    // started from it is still Running.
    EXPECT_EQ(platform::copyThroughTemporary(folders.sourceOf("Oskarda"), folders.install, folders.installed("Oskarda")),
              platform::CopyResult::Copied);
    EXPECT_EQ(readFile(folders.installed("Oskarda")), "new build");
    EXPECT_EQ(running.state(), QProcess::Running);
    // Killed and waited for, so the process does not outlive the temporary folder it runs from.
    running.kill();
    EXPECT_TRUE(running.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(10))));
}

// Missing source, source that is a symlink to a readable file, source that is a FIFO, and a
// non-empty folder where the target goes.
enum class Fault { Missing, LinkToReadableFile, Fifo, FolderAtTarget };

struct FaultCase {
    const char* name;
    Fault fault;
    const char* reason;
};

class InstallerCopyFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InstallerCopyFault, IsListedAloneTheRestIsInstalledAndNothingIsDamaged)
{
    InstallFolders folders;
    ASSERT_TRUE(folders.writeAllSources());
    ASSERT_TRUE(QDir().mkpath(folders.install));
    const QString victim = "Quorrel";
    const QByteArray earlier = "earlier Quorrel";
    ASSERT_TRUE(QFile::remove(folders.sourceOf(victim)));
    // The link case points Quorrel's source at this file; its text must never reach the install
    // folder.
    ASSERT_TRUE(writeFile(folders.root.filePath("secret"), "not for the install folder", 0644));
    // In the first three cases an earlier Quorrel is installed and must survive unchanged. In
    // FolderAtTarget the source is fine, but a non-empty folder blocks the target.
    switch (GetParam().fault) {
    case Fault::Missing:
        ASSERT_TRUE(writeFile(folders.installed(victim), earlier));
        break;
    case Fault::LinkToReadableFile:
        ASSERT_TRUE(writeFile(folders.installed(victim), earlier));
        ASSERT_TRUE(QFile::link(folders.root.filePath("secret"), folders.sourceOf(victim)));
        break;
    case Fault::Fifo:
        ASSERT_TRUE(writeFile(folders.installed(victim), earlier));
        ASSERT_EQ(::mkfifo(QFile::encodeName(folders.sourceOf(victim)).constData(), 0644), 0);
        break;
    case Fault::FolderAtTarget:
        ASSERT_TRUE(writeFile(folders.sourceOf(victim), InstallFolders::contentOf(victim)));
        ASSERT_TRUE(QDir().mkpath(folders.installed(victim) + "/inside"));
        break;
    }

    const auto failures = installFiles(folders.source, folders.install, InstallFileList());
    // Exactly one failure, keyed by the bare name rather than a path, with the row's reason. The
    // other fifteen files install normally.
    EXPECT_EQ(failures, (QList<InstallFailure>{{victim, GetParam().reason}}));
    for (const auto& file : InstallFileList()) {
        if (file.name == victim)
            continue;
        EXPECT_EQ(readFile(folders.installed(file.name)), InstallFolders::contentOf(file.name)) << file.name.toStdString();
    }
    if (GetParam().fault == Fault::FolderAtTarget)
        EXPECT_TRUE(QFileInfo(folders.installed(victim) + "/inside").isDir());
    else
        EXPECT_EQ(readFile(folders.installed(victim)), earlier);
    EXPECT_TRUE(leftovers(folders.install).isEmpty());
}

// The link is refused even though its target is a readable regular file, so the secret is never
// copied. A FIFO is refused without being opened for reading, and a folder at the target gives
// "cannot be written".
INSTANTIATE_TEST_SUITE_P(Faults, InstallerCopyFault,
                         ::testing::Values(FaultCase{"Missing", Fault::Missing, "not found"},
                                           FaultCase{"LinkToReadableFile", Fault::LinkToReadableFile, "not a regular file"},
                                           FaultCase{"Fifo", Fault::Fifo, "not a regular file"},
                                           FaultCase{"FolderAtTarget", Fault::FolderAtTarget, "cannot be written"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstallerCopies, AnInstallFolderThatCannotBeMadeIsTheOnlyFailure)
{
    InstallFolders folders;
    ASSERT_TRUE(folders.writeAllSources());
    // A regular file sits at ProgramFiles, so the install folder beneath it cannot be made.
    ASSERT_TRUE(writeFile(folders.programFiles, "a file where a folder should be", 0644));
    int copiesSeen = 0;
    const auto failures = installFiles(folders.source, folders.install, InstallFileList(),
                                       [&](const installer::InstallFile&, const QString&) {
                                           ++copiesSeen;
                                           return std::optional<InstallFailure>();
                                       });
    // The single failure names the install folder itself, and the callback never runs, so no file
    // is copied.
    EXPECT_EQ(failures, (QList<InstallFailure>{{folders.install, "cannot be written"}}));
    EXPECT_EQ(copiesSeen, 0);
}

TEST(InstallerCopies, NewFoldersAreOpenToEveryUserWhateverTheUmaskAndOldOnesStayAsTheyAre)
{
    InstallFolders folders;
    ASSERT_TRUE(QDir().mkpath(folders.root.filePath("kept")));
    ASSERT_EQ(::chmod(QFile::encodeName(folders.root.filePath("kept")).constData(), 0700), 0);
    // The umask is 077 only around makeInstallFolder and is restored before the ASSERT, which may
    // return early.
    const mode_t previous = ::umask(077);
    const bool made = installer::makeInstallFolder(folders.root.filePath("kept/new/Vorandel"));
    ::umask(previous);
    ASSERT_TRUE(made);
    // The existing "kept" keeps its 0700, while every folder made new gets 0755 despite the umask.
    EXPECT_EQ(modeOf(folders.root.filePath("kept")), 0700u);
    EXPECT_EQ(modeOf(folders.root.filePath("kept/new")), 0755u);
    EXPECT_EQ(modeOf(folders.root.filePath("kept/new/Vorandel")), 0755u);
    // Calling it again on a folder that already exists still succeeds.
    EXPECT_TRUE(installer::makeInstallFolder(folders.root.filePath("kept/new/Vorandel")));
}

TEST(InstallerCopies, DevicesAreNeverRead)
{
    InstallFolders folders;
    ASSERT_TRUE(QDir().mkpath(folders.install));
    // /dev/zero is reported as NotRegularFile. No target and no temporary file is made, so its
    // endless data is never copied.
    EXPECT_EQ(platform::copyThroughTemporary("/dev/zero", folders.install, folders.installed("zero")),
              platform::CopyResult::NotRegularFile);
    EXPECT_FALSE(QFileInfo::exists(folders.installed("zero")));
    EXPECT_TRUE(leftovers(folders.install).isEmpty());
}

} // namespace
