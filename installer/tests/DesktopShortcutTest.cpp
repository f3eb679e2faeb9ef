// The launcher's desktop shortcut: its text, what outside tools make of it, and where it goes.
#include "installer/core/DesktopShortcut.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/testing/NamedPipe.h"
#include "platform/testing/Wait.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace installer::testing;
using installer::DesktopFolder;
using installer::InstallFailure;

// One row of the Exec table: the gtest name, an install path, and the exact Exec value
// desktopExecValue must return for that path.
struct ExecCase {
    const char* name;
    const char* path;
    const char* exec;
};

class InstallerExecValue : public ::testing::TestWithParam<ExecCase> {};

// The optional result is compared straight with a QString, so a path that gets no value fails here
// instead of matching anything.
TEST_P(InstallerExecValue, QuotesAndEscapesThePath)
{
    EXPECT_EQ(installer::desktopExecValue(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().exec));
}

INSTANTIATE_TEST_SUITE_P(Paths, InstallerExecValue,
                         ::testing::Values(ExecCase{"Plain", "/opt/Vorandel/Vorandel", R"("/opt/Vorandel/Vorandel")"},
                                           ExecCase{"Blank", "/a b/V", R"("/a b/V")"},
                                           ExecCase{"Dollar", "/p$x/V", R"("/p\\$x/V")"},
                                           ExecCase{"Quote", "/p\"q/V", R"("/p\\"q/V")"},
                                           ExecCase{"Backslash", "/p\\q/V", R"("/p\\\\q/V")"},
                                           ExecCase{"Backtick", "/p`q/V", R"("/p\\`q/V")"},
                                           ExecCase{"Percent", "/p%q/V", R"(/bin/sh -c "exec \\"\\$0\\"" "/p%%q/V")"},
                                           ExecCase{"PercentAndDollar", "/1%$/V", R"(/bin/sh -c "exec \\"\\$0\\"" "/1%%\\$/V")"},
                                           ExecCase{"Umlaut", "/Programme/Vorändel", R"("/Programme/Vorändel")"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A newline or ESC in the path, or a tab in the program given to desktopEntry, yields no value at
// all rather than an escaped one.
TEST(InstallerExecValue, ControlCharactersCannotBeWritten)
{
    EXPECT_FALSE(installer::desktopExecValue("/a\nb/V").has_value());
    EXPECT_FALSE(installer::desktopExecValue(QString("/a") + QChar(0x1b) + "b").has_value());
    EXPECT_FALSE(installer::desktopEntry("Vorandel", "Vorandel", "/a\tb").has_value());
}

// Only the part before the first dot is kept and ".desktop" is added: "a.b.c" gives "a.desktop",
// and "Vorandel" and "Vorandel.exe" both give "Vorandel.desktop".
TEST(InstallerShortcut, FileNameIsTheNameBeforeItsFirstDot)
{
    EXPECT_EQ(installer::shortcutFileName("Vorandel"), "Vorandel.desktop");
    EXPECT_EQ(installer::shortcutFileName("Vorandel.exe"), "Vorandel.desktop");
    EXPECT_EQ(installer::shortcutFileName("a.b.c"), "a.desktop");
}

// The shortcut of a launcher installed under a ProgramFiles path with odd characters.
struct ShortcutFixture {
    // Members start in declaration order, so folders must come first: desktop, launcher and
    // shortcut are all built from its root and install paths.
    InstallFolders folders;
    QString desktop = folders.root.filePath("home/Desktop");
    QString launcher = folders.installed("Vorandel");
    QString shortcut = desktop + "/Vorandel.desktop";

    // The desktop folder is made up front, so write() fails only for reasons a test sets up
    // itself.
    ShortcutFixture() { QDir().mkpath(desktop); }
    // Writes into the desktop with no owner given, as the non-sudo cases do, and returns the
    // failure, or nothing on success.
    std::optional<InstallFailure> write(const QString& program)
    {
        return installer::writeDesktopShortcut(DesktopFolder{desktop, std::nullopt}, "Vorandel.desktop", "Vorandel",
                                               program);
    }
};

// Output is read only after the tool ends, and only when the caller asked for it. A timeout after
// a scaled 60 seconds, or a crash, gives -1, so -1 never counts as a pass when compared with 0.
int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(60))))
        return -1;
    if (output)
        *output = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// The exact bytes are checked: four keys in this order, a final newline, and Exec built by
// desktopExecValue from the same launcher path. The file must also be mode 0755, with no
// .vorandel-* temporary left beside it.
TEST(InstallerShortcut, IsTheEntryTheDesktopsValidatorAccepts)
{
    ShortcutFixture fixture;
    ASSERT_FALSE(fixture.write(fixture.launcher).has_value());
    EXPECT_EQ(readFile(fixture.shortcut), "[Desktop Entry]\nType=Application\nName=Vorandel\nComment=Vorandel\nExec="
                                              + installer::desktopExecValue(fixture.launcher)->toUtf8() + "\n");
    EXPECT_EQ(modeOf(fixture.shortcut), 0755u);
    EXPECT_TRUE(leftovers(fixture.desktop).isEmpty());

    // A missing desktop-file-validate fails the test instead of skipping it, so the check cannot
    // pass quietly on a machine without desktop-file-utils.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is missing";
    QString said;
    EXPECT_EQ(runTool(validator, {fixture.shortcut}, &said), 0) << said.toStdString();
}

// Each row names a folder under the temporary root that takes the place of ProgramFiles in the
// launcher's path.
struct LaunchCase {
    const char* name;
    const char* programFiles; // under the test's root
};

class InstallerShortcutLaunch : public ::testing::TestWithParam<LaunchCase> {};

// Whatever the install folder's name, the desktop's launcher starts exactly the installed
// launcher, without arguments, and desktop-file-validate accepts the shortcut.
TEST_P(InstallerShortcutLaunch, GlibRunsExactlyTheInstalledLauncherWithoutArguments)
{
    ShortcutFixture fixture;
    // The launcher goes under <root>/<programFiles>/Vorandel/Vorandel, not under
    // fixture.folders.install, so each row tests its own folder name.
    const QString install = fixture.folders.root.filePath(QString::fromUtf8(GetParam().programFiles)) + "/Vorandel";
    const QString launcher = install + "/Vorandel";
    ASSERT_TRUE(QDir().mkpath(install));
    ASSERT_TRUE(writeRecordingLauncher(launcher));
    ASSERT_FALSE(fixture.write(launcher).has_value());

    const QString marker = fixture.folders.root.filePath("launched");
    // The recording launcher writes $0 and $# on two lines. So "<launcher>\n0\n" means gio started
    // that exact path with zero arguments. No % code or shell character from the folder name was
    // expanded or split into words.
    EXPECT_EQ(launchWithGio(fixture.shortcut, marker), launcher.toUtf8() + "\n0\n");
    QString said;
    EXPECT_EQ(runTool(QStandardPaths::findExecutable("desktop-file-validate"), {fixture.shortcut}, &said), 0)
        << said.toStdString();
}

// The folder names mix characters that mean something to the shell or to Exec field codes: %u, %d,
// a doubled %%, a lone % at the end, $0, $HOME, =, quotes, backticks and a backslash.
INSTANTIATE_TEST_SUITE_P(
    Folders, InstallerShortcutLaunch,
    ::testing::Values(LaunchCase{"Plain", "Program Files"},
                      LaunchCase{"ShellCharacters", "Program Files $HOME \"q\" `x` \\b"},
                      LaunchCase{"Percent", "100% Vorandel"},
                      LaunchCase{"PercentsAndAnEqualsSign", "a=1 %% 100%d %u $0 \"q\""},
                      LaunchCase{"PercentAtTheEnd", "Programs %"}),
    [](const auto& info) { return std::string(info.param.name); });

// The shortcut's path is first a symlink to a file outside the desktop. Afterwards that file still
// reads "keep me" and the shortcut is no longer a link, so the write replaced the link and did not
// write through it.
TEST(InstallerShortcut, ALinkAtTheTargetIsReplacedNotFollowed)
{
    ShortcutFixture fixture;
    const QString elsewhere = fixture.folders.root.filePath("elsewhere");
    ASSERT_TRUE(writeFile(elsewhere, "keep me", 0644));
    ASSERT_TRUE(QFile::link(elsewhere, fixture.shortcut));
    ASSERT_FALSE(fixture.write(fixture.launcher).has_value());
    EXPECT_EQ(readFile(elsewhere), "keep me");
    EXPECT_FALSE(QFileInfo(fixture.shortcut).isSymLink());
    EXPECT_TRUE(readFile(fixture.shortcut).startsWith("[Desktop Entry]\n"));
}

TEST(InstallerShortcut, AMissingDesktopOrAnUnwritableShortcutIsAFailureAndNothingIsMade)
{
    ShortcutFixture fixture;
    // A desktop folder that does not exist is reported with an empty path and a reason naming the
    // folder, and the folder is not created.
    const QString missing = fixture.folders.root.filePath("home/Schreibtisch");
    EXPECT_EQ(installer::writeDesktopShortcut(DesktopFolder{missing, std::nullopt}, "Vorandel.desktop", "Vorandel",
                                              fixture.launcher),
              (InstallFailure{{}, "no desktop folder " + missing}));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A non-empty folder at the shortcut's name cannot be replaced, so the failure names the
    // shortcut path with "cannot be written".
    ASSERT_TRUE(QDir().mkpath(fixture.shortcut + "/inside")); // a folder in the shortcut's place
    EXPECT_EQ(fixture.write(fixture.launcher), (InstallFailure{fixture.shortcut, "cannot be written"}));
    // A launcher path with a newline, which desktopExecValue rejects, gets the same failure as an
    // unwritable target. Neither case leaves a temporary file behind.
    EXPECT_EQ(fixture.write("/bad\npath"), (InstallFailure{fixture.shortcut, "cannot be written"}));
    EXPECT_TRUE(leftovers(fixture.desktop).isEmpty());
}

// root says whether the caller acts as root. sudoUser is the invoking user's name handed to
// desktopFolderFor. owned says whether the result must carry that user's uid and gid.
struct FolderCase {
    const char* name;
    bool root;
    const char* sudoUser;
    const char* userDirs; // nullptr: no user-dirs.dirs
    const char* expected; // relative to the home, or "OWN" for the process's own desktop
    bool owned;
};

class InstallerDesktopFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(InstallerDesktopFolder, FollowsTheInvokingUser)
{
    QTemporaryDir root;
    const QString home = root.filePath("home/anna");
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    if (GetParam().userDirs) {
        ASSERT_TRUE(writeFile(home + "/.config/user-dirs.dirs",
                              QByteArray("# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n")
                                  + GetParam().userDirs + "\n",
                              0644));
    }
    // Only "anna" is known, as uid 1234 and gid 2345 with the temporary home. Every other name is
    // unknown.
    const auto lookUp = [&](const QString& name) -> std::optional<installer::UserRecord> {
        if (name == "anna")
            return installer::UserRecord{"anna", 1234, 2345, home};
        return std::nullopt;
    };
    const DesktopFolder folder = installer::desktopFolderFor(GetParam().root, GetParam().sudoUser, lookUp, "/own/Desktop");
    // "OWN" maps to the fallback passed in, an absolute value is used as it is, and anything else
    // is taken against anna's home.
    const QString expected = QString(GetParam().expected) == "OWN" ? QString("/own/Desktop")
                           : QString(GetParam().expected).startsWith('/') ? QString(GetParam().expected)
                                                                           : home + '/' + GetParam().expected;
    EXPECT_EQ(folder.path, expected);
    ASSERT_EQ(folder.owner.has_value(), GetParam().owned);
    if (folder.owner) {
        EXPECT_EQ(folder.owner->uid, 1234u);
        EXPECT_EQ(folder.owner->gid, 2345u);
    }
}

// As root with a known user, a quoted XDG_DESKTOP_DIR is used: $HOME is expanded, or an absolute
// path is taken as it is. Otherwise home/Desktop is used, and the folder belongs to that user. An
// unquoted value is ignored. An empty or unknown user, or a caller that is not root, gets the
// process's own desktop and no owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerDesktopFolder,
    ::testing::Values(FolderCase{"HomeRelative", true, "anna", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "Schreibtisch", true},
                      FolderCase{"Absolute", true, "anna", "XDG_DESKTOP_DIR=\"/data/anna/Bureau\"", "/data/anna/Bureau", true},
                      FolderCase{"NoUserDirs", true, "anna", nullptr, "Desktop", true},
                      FolderCase{"OtherFormIgnored", true, "anna", "XDG_DESKTOP_DIR=Desk", "Desktop", true},
                      FolderCase{"NoSudoUser", true, "", nullptr, "OWN", false},
                      FolderCase{"UnknownUser", true, "nobody-known", nullptr, "OWN", false},
                      FolderCase{"NotRoot", false, "anna", nullptr, "OWN", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's file is read by root: a named pipe or a device in its place is passed over at
// once (the home's "Desktop" is taken), never waited on or read as a list of folders.
TEST(InstallerDesktopFolderFile, OnlyARegularUserDirsFileIsRead)
{
    QTemporaryDir root;
    const QString home = root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    const QString userDirs = home + "/.config/user-dirs.dirs";
    {
        // desktopOfHome must return the home's Desktop at once while a named pipe sits at the
        // file's place, and the pipe must not report release.
        platform::testing::NamedPipe pipe(userDirs);
        ASSERT_TRUE(pipe.made());
        EXPECT_EQ(installer::desktopOfHome(home), home + "/Desktop");
        EXPECT_FALSE(pipe.released());
    }
    ASSERT_TRUE(QFile::remove(userDirs));
    // A link to /dev/zero is another non-regular file; its endless data must not be read.
    ASSERT_TRUE(QFile::link("/dev/zero", userDirs));
    EXPECT_EQ(installer::desktopOfHome(home), home + "/Desktop");
    ASSERT_TRUE(QFile::remove(userDirs));

    // Only the first 64 KiB count: a line past them is not read.
    ASSERT_TRUE(writeFile(userDirs, QByteArray(64 * 1024, '#') + "\nXDG_DESKTOP_DIR=\"$HOME/Late\"\n", 0644));
    EXPECT_EQ(installer::desktopOfHome(home), home + "/Desktop");
    // With 65496 '#' bytes, the newline sits at offset 65496 and the 30-byte desktop line ends at
    // byte 65526, inside the limit, so "$HOME/Early" is used.
    ASSERT_TRUE(writeFile(userDirs, QByteArray(64 * 1024 - 40, '#') + "\nXDG_DESKTOP_DIR=\"$HOME/Early\"\n", 0644));
    EXPECT_EQ(installer::desktopOfHome(home), home + "/Early");
}

TEST(InstallerShortcut, ThroughSudoTheFileBelongsToTheInvokingUser)
{
    // Handing the folder to uid 65534 with chown needs root, so the test is skipped for any other
    // effective uid.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    QTemporaryDir root;
    const QString home = root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    // Every name resolves to uid and gid 65534 with the temporary home, so the folder returned
    // carries that owner.
    const auto lookUp = [&](const QString&) {
        return std::optional<installer::UserRecord>({"nobody", 65534, 65534, home});
    };
    DesktopFolder folder = installer::desktopFolderFor(true, "nobody", lookUp, "/own");

    // A desktop folder that is not the user's own is not written into by root.
    EXPECT_EQ(installer::writeDesktopShortcut(folder, "Vorandel.desktop", "Vorandel", "/opt/Vorandel/Vorandel"),
              (InstallFailure{home + "/Desktop/Vorandel.desktop", "cannot be written"}));

    // Once Desktop belongs to 65534, the write succeeds. The file gets that uid and gid, and mode
    // exactly 0755 with no setuid, setgid or sticky bit.
    ASSERT_EQ(::chown(QFile::encodeName(home + "/Desktop").constData(), 65534, 65534), 0);
    ASSERT_FALSE(installer::writeDesktopShortcut(folder, "Vorandel.desktop", "Vorandel", "/opt/Vorandel/Vorandel")
                     .has_value());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home + "/Desktop/Vorandel.desktop").constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

} // namespace
