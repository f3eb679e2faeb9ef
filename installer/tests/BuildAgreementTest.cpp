// The installer's list and the build agree, and the built programs work without the build tree.
#include "installer/core/InstallFiles.h"
#include "platform/testing/Deliverables.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Names of the built programs, as read from the deliverables file the build points to; both tests
// compare against this list.
QStringList deliverables() { return platform::testing::readDeliverables(VORANDEL_DELIVERABLES_FILE); }

// The installer's file names as a set, with the descriptions dropped, so membership can be tested
// against the built list.
QSet<QString> listed()
{
    QSet<QString> names;
    for (const auto& file : installer::InstallFileList())
        names.insert(file.name);
    return names;
}

// Checks both directions: every built program except Setup itself must be in the install list, and
// every listed program that is built must exist as an executable file in the program folder.
// Listed names that are not built are skipped rather than failed, and Setup must be built but
// never listed.
TEST(InstallerBuildAgreement, EveryDeliverableButTheInstallerIsInstalled)
{
    const QStringList built = deliverables();
    ASSERT_FALSE(built.isEmpty());
    EXPECT_TRUE(built.contains("VorandelSetup"));
    EXPECT_FALSE(listed().contains("VorandelSetup"));
    for (const QString& name : built) {
        if (name == "VorandelSetup")
            continue;
        EXPECT_TRUE(listed().contains(name)) << name.toStdString() << " is built but not installed";
    }
    for (const QString& name : listed()) {
        if (!built.contains(name))
            continue; // not built yet by its subsystem
        const QFileInfo file(QDir(VORANDEL_PROGRAM_DIR).filePath(name));
        EXPECT_TRUE(file.isFile() && file.isExecutable()) << file.filePath().toStdString();
    }
}

// An RPATH or RUNPATH entry naming the build folder would make an installed copy look for
// libraries in a tree that need not exist, so each built program's dynamic section is read with
// readelf and any such line fails.
TEST(InstallerBuildAgreement, NoProgramLooksForLibrariesInTheBuildTree)
{
    const QString readelf = QStandardPaths::findExecutable("readelf");
    ASSERT_FALSE(readelf.isEmpty());
    for (const QString& name : deliverables()) {
        const QString path = QDir(VORANDEL_PROGRAM_DIR).filePath(name);
        // A deliverable absent from the program folder has no dynamic section to read here, so it
        // is skipped.
        if (!QFileInfo::exists(path))
            continue;
        QProcess dump;
        dump.start(readelf, {"-d", path});
        ASSERT_TRUE(dump.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(60))));
        const QString dynamic = QString::fromUtf8(dump.readAllStandardOutput());
        for (const QString& line : dynamic.split('\n')) {
            const bool searchPath = line.contains("(RPATH)") || line.contains("(RUNPATH)");
            EXPECT_FALSE(searchPath && line.contains(VORANDEL_BUILD_DIR)) << name.toStdString() << ": " << line.toStdString();
        }
    }
}

} // namespace
