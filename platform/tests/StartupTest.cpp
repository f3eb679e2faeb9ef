// The start-up every program shares, run in this process on a dialog that closes itself.
#include "platform/Profile.h"
#include "platform/Startup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>

namespace {
// Runs the shared start-up with a factory whose dialog closes itself with the given result once
// its event loop runs, so each test goes through the whole start-up without input.
int runSelfClosingDialog(const QString& name, int result)
{
    return platform::runMainDialog(name, [result] {
        auto dialog = std::make_unique<QDialog>();
        // A zero-delay timer fires only after the dialog's event loop has started; with the dialog
        // as context the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog.get(), [d = dialog.get(), result] { d->done(result); });
        return dialog;
    });
}
} // namespace

// The exit code is 0 for accepted, rejected and any other result code alike.
TEST(Startup, ExitCodeIsZeroWhateverTheDialogReturns)
{
    EXPECT_EQ(runSelfClosingDialog("StartupProbe", QDialog::Accepted), 0);
    EXPECT_EQ(runSelfClosingDialog("StartupProbe", QDialog::Rejected), 0);
    EXPECT_EQ(runSelfClosingDialog("StartupProbe", 7), 0);
}

TEST(Startup, ProfileLandsUnderTheSuitesOrganisation)
{
    // Start-up sets the organisation and application names, so a store built without a name writes
    // to this application's own file under XDG_CONFIG_HOME.
    runSelfClosingDialog("StartupProbe", 0);
    EXPECT_EQ(QCoreApplication::organizationName(), "Local AppWizard-Generated Applications");
    EXPECT_EQ(QCoreApplication::applicationName(), "StartupProbe");
    ASSERT_TRUE(platform::ProfileStore().writeBinary("Probe", "Data", QByteArray("x")));
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME")
                             + "/Local AppWizard-Generated Applications/StartupProbe.conf";
    EXPECT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
}

TEST(Startup, DialogFontsResolveToLiberationSans)
{
    runSelfClosingDialog("StartupProbe", 0);
    EXPECT_EQ(QFontInfo(QFont("Segoe UI")).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(QFont("MS Shell Dlg")).family(), "Liberation Sans");
    // The application font keeps the requested family name at 8 points; only the resolved family
    // differs.
    EXPECT_EQ(QApplication::font().family(), "MS Shell Dlg");
    EXPECT_EQ(QApplication::font().pointSize(), 8);
}

TEST(Startup, OverlayFontResolvesToDejaVuSansCondensed)
{
    runSelfClosingDialog("StartupProbe", 0);
    // Fails when Debian's fonts-dejavu-extra is missing: the family would fall back elsewhere.
    const QFontInfo info(QFont("Arial Nova Cond", 8, 600));
    EXPECT_TRUE(info.family().startsWith("DejaVu Sans")) << info.family().toStdString();
    EXPECT_TRUE(info.styleName().startsWith("Condensed")) << info.styleName().toStdString();
}

// Start-up must set LC_NUMERIC back to "C" even when the process began under a locale with a
// decimal comma; a machine without such a locale skips the test.
TEST(Startup, NumbersStayInTheCFormUnderACommaLocale)
{
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma)
        GTEST_SKIP() << "this machine has no locale with a decimal comma";
    runSelfClosingDialog("StartupProbe", 0);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}
