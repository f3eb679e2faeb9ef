// Vorandel Setup's dialog: the refusal without rights, the ways out without installing, and
// the installation with its toasts and its report.
#include "installer/tests/InstallerFixture.h"
#include "installer/ui/CVorandelSetupDlg.h"
#include "platform/Elevation.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace installer::testing;

// A source folder as the current directory, an install folder under ProgramFiles and a
// desktop in the test's home.
class SetupDialog : public ::testing::Test {
protected:
    // Setup runs from the source folder, with ProgramFiles pointing into the test's folders.
    // SUDO_USER is cleared so desktopFolderFor keeps the process's own desktop. The Desktop folder
    // under the home is made beforehand so the shortcut has a target.
    void SetUp() override
    {
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folders.source));
        qputenv("ProgramFiles", m_folders.programFiles.toLocal8Bit());
        qunsetenv("SUDO_USER");
        m_desktop = QDir::homePath() + "/Desktop";
        ASSERT_TRUE(QDir().mkpath(m_desktop));
    }
    // Restores the working directory so later tests do not inherit this test's source folder.
    void TearDown() override { QDir::setCurrent(m_previousFolder); }

    // installFiles makes the install folder before it copies anything, so its absence shows that
    // no installation began.
    bool nothingInstalled() const { return !QFileInfo::exists(m_folders.install); }

    InstallFolders m_folders;
    QString m_desktop;
    QString m_previousFolder;
    platform::RecordingUiHook m_hook;
    // Each test starts elevated; the rights test overrides this with a nested
    // ScopedElevation(false).
    platform::ScopedElevation m_elevated{true};
};

// Goes through the whole program path, as main does, and expects exactly one error message, no
// toasts, exit status 1 and no install folder.
TEST_F(SetupDialog, WithoutRightsOnlyTheRefusalAndExitStatusOne)
{
    ASSERT_TRUE(m_folders.writeAllSources());
    platform::ScopedElevation notElevated(false);
    const int code = platform::runMainDialogWithExitCode("VorandelSetup", startVorandelSetup);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(m_hook.messages.size(), 1u);
    EXPECT_EQ(m_hook.messages[0].title, "Vorandel Setup Error");
    EXPECT_EQ(m_hook.messages[0].text,
              "The Vorandel Setup program must be run as an Administrator.\nThe program cannot start!");
    EXPECT_TRUE(m_hook.toasts.empty());
    EXPECT_TRUE(nothingInstalled());
}

// Controls are found by their numeric object names. The agreement checks cover the suite's notice
// at the start and the library licence notices after it.
TEST_F(SetupDialog, ShowsTheTemplatesControlsAndTheAgreement)
{
    CVorandelSetupDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Vorandel Setup");
    auto* banner = dlg.findChild<QLabel*>("134");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->pixmap().size(), QSize(420, 60));
    auto* agreement = dlg.findChild<QPlainTextEdit*>("1000");
    ASSERT_NE(agreement, nullptr);
    EXPECT_TRUE(agreement->isReadOnly());
    EXPECT_EQ(agreement->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(agreement->toPlainText().startsWith("VORANDEL - LICENCE AGREEMENT"));
    EXPECT_TRUE(agreement->toPlainText().contains("LGPL-3"));
    EXPECT_TRUE(agreement->toPlainText().contains("Apache License, Version 2.0"));
    auto* agree = dlg.findChild<QPushButton*>("1001");
    auto* cancel = dlg.findChild<QPushButton*>("2");
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(agree->text(), "I Agree");
    EXPECT_EQ(cancel->text(), "Cancel");
    // With auto-default off, Enter on a focused I Agree must not install; the EnterOnAgree exit
    // case depends on this.
    EXPECT_FALSE(agree->autoDefault());
}

// Each way of leaving the dialog without pressing I Agree; EnterOnEdit and EnterOnAgree check that
// Return and Enter do not start the installation.
enum class Exit { Cancel, Escape, CloseBox, EnterOnEdit, EnterOnAgree };

class SetupDialogExit : public SetupDialog, public ::testing::WithParamInterface<Exit> {};

// Every exit must hide the dialog with exit code 0, show no toasts and leave the install folder
// unmade.
TEST_P(SetupDialogExit, ClosesWithoutInstalling)
{
    ASSERT_TRUE(m_folders.writeAllSources());
    CVorandelSetupDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    auto* agreement = dlg.findChild<QPlainTextEdit*>("1000");
    auto* agree = dlg.findChild<QPushButton*>("1001");
    switch (GetParam()) {
    case Exit::Cancel:
        QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
        break;
    case Exit::Escape:
        QTest::keyClick(agreement, Qt::Key_Escape);
        break;
    case Exit::CloseBox:
        dlg.close();
        break;
    case Exit::EnterOnEdit:
        agreement->setFocus();
        QTest::keyClick(agreement, Qt::Key_Return);
        break;
    case Exit::EnterOnAgree:
        agree->setFocus();
        QTest::keyClick(agree, Qt::Key_Enter);
        break;
    }
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.exitCode(), 0);
    EXPECT_TRUE(m_hook.toasts.empty());
    EXPECT_TRUE(nothingInstalled());
}

// The value is used as an index, so this array must keep the declaration order of Exit.
std::string exitName(const ::testing::TestParamInfo<Exit>& info)
{
    static const char* const names[] = {"Cancel", "Escape", "CloseBox", "EnterOnEdit", "EnterOnAgree"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, SetupDialogExit,
                         ::testing::Values(Exit::Cancel, Exit::Escape, Exit::CloseBox, Exit::EnterOnEdit,
                                           Exit::EnterOnAgree),
                         exitName);

// Space on I Agree presses it, and the installation finishes within that key click, so the toasts,
// the copies and the shortcut can be checked right afterwards.
TEST_F(SetupDialog, IAgreeInstallsEverythingWithItsThreeToasts)
{
    ASSERT_TRUE(m_folders.writeAllSources());
    CVorandelSetupDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QTest::keyClick(dlg.findChild<QPushButton*>("1001"), Qt::Key_Space);

    ASSERT_EQ(m_hook.toasts.size(), 3u);
    EXPECT_EQ(m_hook.toasts[0].text, "This will take a while. Please be patient");
    EXPECT_EQ(m_hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(m_hook.toasts[1].text, "Installing Vorandel");
    EXPECT_EQ(m_hook.toasts[1].durationMs, 4000);
    EXPECT_EQ(m_hook.toasts[2].text, "Vorandel Setup Complete");
    EXPECT_EQ(m_hook.toasts[2].durationMs, 6000);
    EXPECT_TRUE(m_hook.messages.empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.exitCode(), 0);
    // No override cursor may remain once the installation is over.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    for (const auto& file : installer::InstallFileList())
        EXPECT_EQ(readFile(m_folders.installed(file.name)), InstallFolders::contentOf(file.name)) << file.name.toStdString();
    // The shortcut's name comes from the first list entry, Vorandel, through shortcutFileName.
    EXPECT_TRUE(readFile(m_desktop + "/Vorandel.desktop").contains("Exec="));
}

// Removing a source and the desktop folder gives two failures, exit status 1 and no "Complete"
// toast. The report's order follows installFiles: the shortcut failure comes with Vorandel, the
// first file, and Nimbrel, the last file, fails its copy later. Brixtrain is still installed, so
// copying goes on after a failure.
TEST_F(SetupDialog, AMissingSourceIsListedInsteadOfComplete)
{
    ASSERT_TRUE(m_folders.writeAllSources());
    ASSERT_TRUE(QFile::remove(m_folders.sourceOf("Nimbrel")));
    ASSERT_TRUE(QDir(m_desktop).removeRecursively());
    const int code = platform::runMainDialogWithExitCode("VorandelSetup", [] {
        platform::ExitCodeDialog program = startVorandelSetup();
        auto* dlg = static_cast<CVorandelSetupDlg*>(program.dialog.get());
        // The call is queued, so I Agree runs only once the program's event loop has started and
        // the exit code comes through the real program path.
        QMetaObject::invokeMethod(dlg, [dlg] { dlg->OnIAgree(); }, Qt::QueuedConnection);
        return program;
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(m_hook.toasts.size(), 2u);
    EXPECT_EQ(m_hook.toasts[0].text, "This will take a while. Please be patient");
    EXPECT_EQ(m_hook.toasts[1].text, "Installing Vorandel");
    ASSERT_EQ(m_hook.messages.size(), 1u);
    EXPECT_EQ(m_hook.messages[0].title, "Vorandel Setup Error");
    EXPECT_EQ(m_hook.messages[0].text, "Vorandel Setup could not install everything:\n"
                                       "no desktop folder " + m_desktop + "\n"
                                       "Nimbrel: not found");
    EXPECT_EQ(readFile(m_folders.installed("Brixtrain")), InstallFolders::contentOf("Brixtrain"));
    EXPECT_FALSE(QFileInfo::exists(m_folders.installed("Nimbrel")));
}

} // namespace

namespace {

struct FolderCase {
    const char* name;
    const char* programFiles;
    // True: programFiles is set exactly as written and resolved against the source folder; false:
    // it is placed under the test's root.
    bool relative; // taken as it stands, else under the test's root
};

class SetupDialogShortcut : public SetupDialog, public ::testing::WithParamInterface<FolderCase> {};

// "Complete" only for a shortcut that starts: with a relative ProgramFiles (taken against the
// folder Setup started in) or a "%" in the install path, the desktop's launcher starts exactly
// the installed launcher.
TEST_P(SetupDialogShortcut, CompleteMeansTheShortcutStartsTheInstalledLauncher)
{
    ASSERT_TRUE(m_folders.writeAllSources());
    ASSERT_TRUE(writeRecordingLauncher(m_folders.sourceOf("Vorandel")));
    const QString programFiles = GetParam().relative ? QString::fromUtf8(GetParam().programFiles)
                                                     : m_folders.root.filePath(QString::fromUtf8(GetParam().programFiles));
    qputenv("ProgramFiles", QFile::encodeName(programFiles));
    // Mirrors the resolution in installFiles: "../bin/./relpf" from source folder S becomes
    // cleanPath("S/../bin/relpf"), that is, a sibling "bin/relpf" of S, followed by "/Vorandel".
    const QString install = QDir::cleanPath(QDir(m_folders.source).absoluteFilePath(programFiles)) + "/Vorandel";

    CVorandelSetupDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QTest::keyClick(dlg.findChild<QPushButton*>("1001"), Qt::Key_Space);

    // value(2) gives an empty string when fewer than three toasts were shown, so a missing
    // "Complete" fails the check instead of indexing out of range.
    EXPECT_EQ(m_hook.toastTexts().value(2), "Vorandel Setup Complete");
    EXPECT_TRUE(m_hook.messages.empty());
    EXPECT_EQ(dlg.exitCode(), 0);
    EXPECT_EQ(readFile(install + "/Brixtrain"), InstallFolders::contentOf("Brixtrain"));
    const QString marker = m_folders.root.filePath("launched");
    // The shortcut is started the way GLib starts desktop entries, and the recorded text must
    // begin with the installed launcher's full path. A shortcut that starts another file, or an
    // unresolved relative path, fails here.
    EXPECT_EQ(launchWithGio(m_desktop + "/Vorandel.desktop", marker), (install + "/Vorandel").toUtf8() + "\n0\n");
}

// "Percent" drives desktopExecValue's /bin/sh route, since a "%" in the program path cannot be the
// first Exec word. The two relative cases drive the resolution against the source folder, one of
// them with ".." and ".".
INSTANTIATE_TEST_SUITE_P(Folders, SetupDialogShortcut,
                         ::testing::Values(FolderCase{"Relative", "relpf", true},
                                           FolderCase{"RelativeWithDots", "../bin/./relpf", true},
                                           FolderCase{"Percent", "100% Programs", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
