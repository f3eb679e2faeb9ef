// The launcher's table and the build agree: every program the build makes is on the bar, and
// every program on the bar that the build makes lies in the one program folder.
#include "launcher/core/LauncherItems.h"
#include "platform/testing/Deliverables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList deliverables() { return platform::testing::readDeliverables(VORANDEL_DELIVERABLES_FILE); }

// Deliverables that are not on the bar: the launcher itself, the installer and the tools the
// trainer runs.
const QSet<QString> kOffTheBar{"Vorandel", "VorandelSetup", "Brix Vestrel", "Brix Quellar"};

TEST(LauncherBuildAgreement, EveryProgramTheBuildMakesIsOnTheBar)
{
    const QStringList built = deliverables();
    ASSERT_FALSE(built.isEmpty()) << "no deliverables list at " << VORANDEL_DELIVERABLES_FILE;
    QSet<QString> onBar;
    for (const auto& item : launcher::launcherItems())
        onBar.insert(QString::fromLatin1(item.programFile));
    for (const QString& name : built) {
        if (kOffTheBar.contains(name))
            continue;
        EXPECT_TRUE(onBar.contains(name)) << name.toStdString() << " is built but not on the bar";
    }
    EXPECT_TRUE(built.contains("Brix Vestrel"));
    EXPECT_TRUE(built.contains("Brix Quellar"));
    EXPECT_TRUE(built.contains("Brixtrain"));
}

class LauncherBuiltItemTest : public ::testing::TestWithParam<int> {};

TEST_P(LauncherBuiltItemTest, LiesInTheProgramFolderWhenBuilt)
{
    const QString name = QString::fromLatin1(launcher::launcherItem(GetParam()).programFile);
    if (!deliverables().contains(name))
        GTEST_SKIP() << name.toStdString() << " is not built yet";
    const QFileInfo file(QDir(VORANDEL_PROGRAM_DIR).filePath(name));
    EXPECT_TRUE(file.isFile() && file.isExecutable()) << file.filePath().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Items, LauncherBuiltItemTest, ::testing::Range(1, launcher::kItemCount + 1),
                         [](const auto& info) {
                             return std::string(launcher::launcherItem(info.param).programFile);
                         });

} // namespace
