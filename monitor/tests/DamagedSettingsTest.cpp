// The Monitor with a named pipe where its settings or the suite's key settings should be: the
// window opens without ever opening the pipe, and the pipe stays as it was.
#include "monitor/ui/CSkervaneDlg.h"
#include "foundation/CAESNoWnd.h"
#include "platform/Profile.h"
#include "platform/testing/PipeInPlace.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<CSkervaneDlg> openMonitor()
{
    auto window = makeMonitorWindow(platform::ProfileStore(QStringLiteral("Monitor")),
                                    [](CSkervaneDlg& w) { w.cameraRuns().setStartGap(std::chrono::milliseconds(0)); });
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QCoreApplication::processEvents();
    return window;
}

// Datagram settings that cannot be read are not taken for the defaults: the Monitor sends
// nothing rather than broadcast, and says so as for settings that are not valid.
TEST(MonitorDamagedSettings, AProfileThatIsNoRegularFileSendsNothingAndSaysSo)
{
    platform::RecordingUiHook hook;
    platform::testing::PipeInPlace pipe(platform::ProfileStore(QStringLiteral("Monitor")).filePath());
    ASSERT_TRUE(pipe.made());
    auto window = openMonitor();
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! Datagram settings are not valid."});
    window->accept();
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}

TEST(MonitorDamagedSettings, KeySettingsThatAreNoRegularFileStillOpenTheWindow)
{
    platform::RecordingUiHook hook;
    platform::testing::PipeInPlace pipe(keySettings().filePath());
    ASSERT_TRUE(pipe.made());
    auto window = openMonitor();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(hook.toastTexts().isEmpty()) << hook.toastTexts().join("|").toStdString();
    window->accept();
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}

} // namespace
