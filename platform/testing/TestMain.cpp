// Test entry point: every test process gets its own temporary profile and folders,
// so no test reads or writes the real user's settings, data or install folders.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string_view>

#ifdef VORANDEL_TEST_GUI
#include <QApplication>
#include "platform/Startup.h"
#endif

namespace {
void pointFoldersAt(const QString& root)
{
    const auto set = [&](const char* name, const QString& sub) {
        QDir(root).mkpath(sub);
        qputenv(name, QDir(root).filePath(sub).toLocal8Bit());
    };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CACHE_HOME", "home/.cache");
    set("XDG_RUNTIME_DIR", "runtime");
    set("APPDATA", "appdata");
    set("ProgramFiles", "programfiles");
    QFile::setPermissions(QDir(root).filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

int main(int argc, char** argv)
{
    // A death test's child runs this main again with the parent's environment, which
    // already points into the parent's folders. It ends without unwinding, so a folder of its
    // own would be left behind in the temporary directory.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            deathTestChild = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VORANDEL_LOOPBACK_ONLY", "1");
    qputenv("VORANDEL_TEST", "1");

    std::optional<QTemporaryDir> root;
    if (!deathTestChild) {
        root.emplace(QDir::tempPath() + "/vorandel-test-XXXXXX");
        if (!root->isValid())
            return 2;
        pointFoldersAt(root->path());
    }

#ifdef VORANDEL_TEST_GUI
    QApplication app(argc, argv);
    platform::applyApplicationDefaults("VorandelTest");
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
