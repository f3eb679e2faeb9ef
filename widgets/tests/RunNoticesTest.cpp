// What a window shares with the runs it starts: notices from a run's thread shown on the
// window's thread, nothing shown once closing has begun, and closing that ends the runs before
// the window is done.
#include "widgets/RunNotices.h"

#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

#include <gtest/gtest.h>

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

TEST(RunNotices, ClosingEndsTheRunsFirstThenTheWindowAndShowsNothingMore)
{
    platform::RecordingUiHook hook;
    Window window;
    window.dialog->show();
    int posted = 0;
    window.notices.post([&] { ++posted; });
    window.notices.notice(QStringLiteral("End Of Source Data"), {});

    bool visibleWhileEnding = false;
    bool closingWhileEnding = false;
    window.notices.closeWith(*window.dialog, QDialog::Accepted, [&] {
        visibleWhileEnding = window.dialog->isVisible();
        closingWhileEnding = window.notices.closing();
    });
    EXPECT_TRUE(visibleWhileEnding) << "the runs end before the window is done";
    EXPECT_TRUE(closingWhileEnding) << "nothing the runs post meanwhile is shown";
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
