// What a window shares with the runs it starts: notices from a run's thread shown on the
// window's thread, nothing shown once closing has begun, and closing that takes the window off
// the screen at once and ends the runs behind it before the window is done.
#include "widgets/RunNotices.h"

#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "platform/Threading.h"
#include "widgets/PictureHandOver.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using widgets::RunNotices;

namespace {

struct Window {
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    RunNotices notices{dialog.get(), "test run:", 2.0};
};

} // namespace

TEST(RunNotices, ARunsNoticeIsAToastOnTheWindowsThread)
{
    platform::RecordingUiHook hook;
    Window window;
    std::thread run([&] { window.notices.notice(QStringLiteral("No can do! Source does not open."), {}); });
    run.join();
    EXPECT_TRUE(hook.toasts.empty()); // posted, not shown from the run's thread
    VORANDEL_WAIT_UNTIL(hook.toasts.size() == 1);
    EXPECT_EQ(hook.toasts[0].text, "No can do! Source does not open.");
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
}

TEST(RunNotices, APostedCallRunsOnTheWindowsThread)
{
    Window window;
    QThread* ranOn = nullptr;
    std::thread run([&] { window.notices.post([&] { ranOn = QThread::currentThread(); }); });
    run.join();
    EXPECT_EQ(ranOn, nullptr);
    VORANDEL_WAIT_UNTIL(ranOn != nullptr);
    EXPECT_EQ(ranOn, window.dialog->thread());
}

TEST(RunNotices, ClosingTakesTheWindowOffTheScreenBeforeTheRunsEndThenShowsNothingMore)
{
    platform::RecordingUiHook hook;
    Window window;
    window.dialog->show();
    auto* owned = new QWidget(window.dialog.get(), Qt::Window); // a window it owns ("?", a settings dialog)
    owned->show();
    int posted = 0;
    window.notices.post([&] { ++posted; });
    window.notices.notice(QStringLiteral("End Of Source Data"), {});

    bool visibleWhileEnding = true;
    bool ownedVisibleWhileEnding = true;
    bool closingWhileEnding = false;
    int ends = 0;
    window.notices.closeWith(*window.dialog, QDialog::Accepted, [&] {
        ++ends;
        visibleWhileEnding = window.dialog->isVisible();
        ownedVisibleWhileEnding = owned->isVisible();
        closingWhileEnding = window.notices.closing();
        // A close asked for again while the runs end is the one under way.
        window.notices.closeWith(*window.dialog, QDialog::Rejected, [&] { ++ends; });
    });
    EXPECT_FALSE(visibleWhileEnding) << "the window leaves the screen before the runs are waited for";
    EXPECT_FALSE(ownedVisibleWhileEnding);
    EXPECT_TRUE(closingWhileEnding) << "nothing the runs post meanwhile is shown";
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(window.dialog->isVisible());
    EXPECT_EQ(window.dialog->result(), QDialog::Accepted);

    // What was on its way, and what comes after, is dropped.
    window.notices.post([&] { ++posted; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 0);
    window.notices.show(QStringLiteral("Compare has stopped!"));
    EXPECT_TRUE(hook.toasts.empty());
}

namespace {

// A window that counts its paints, with the newest picture a run hands it.
class PaintedWindow : public QDialog {
public:
    int paints = 0;
    pictureHandOver::NewestPicture<int> picture{this};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// A run that goes on handing over pictures and posting notices while it is being joined: once
// the close has begun, the window is neither shown nor repainted, and no notice reaches it.
TEST(RunNotices, NothingARunSendsWhileItIsJoinedReachesTheScreen)
{
    platform::RecordingUiHook hook;
    PaintedWindow window;
    RunNotices notices{&window, "test run:", 2.0};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));

    std::atomic<int> sentWhileClosing{0};
    std::atomic<bool> closingSeen{false};
    std::atomic<bool> ended{false};
    std::jthread run([&](const std::stop_token& stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            window.picture.put(i);
            notices.notice(QStringLiteral("Compare has stopped!"), {});
            if (closingSeen)
                ++sentWhileClosing;
            std::this_thread::yield();
        }
        ended = true;
    });
    // While the window is open, its pictures are painted and the run's notices shown.
    const int paintsBeforeRun = window.paints;
    VORANDEL_WAIT_UNTIL(window.paints > paintsBeforeRun && !hook.toasts.empty());
    hook.toasts.clear();

    int paintsAtClose = -1;
    bool visibleWhileJoined = true;
    notices.closeWith(window, QDialog::Rejected, [&] {
        paintsAtClose = window.paints;
        visibleWhileJoined = window.isVisible();
        closingSeen = true;
        // The run keeps sending, with events flowing, for a while before it is stopped.
        EXPECT_TRUE(platform::testing::waitUntil([&] { return sentWhileClosing > 50; }, "the run sends on"));
        run.request_stop();
        platform::processEventsUntil([&] { return ended.load(); });
        run.join();
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(visibleWhileJoined);
    EXPECT_EQ(window.paints, paintsAtClose) << "a hidden window is not repainted";
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}
