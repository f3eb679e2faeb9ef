#include "foundation/Toast.h"
#include "platform/Startup.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Toast, WindowIsFortyWiderAndThirtyHigherThanTheText)
{
    QFont helvetica("Helvetica");
    helvetica.setPixelSize(13);
    const QFontMetrics metrics(helvetica);
    for (const QString& text : {QString("No can do! Needs a project name."), QString("x"),
                               QString(300, 'W')}) {
        const QSize size = Toast::WindowSizeFor(text);
        EXPECT_EQ(size.width(), metrics.horizontalAdvance(text) + 40);
        EXPECT_EQ(size.height(), metrics.height() + 30);
        Toast toast(text, 2);
        EXPECT_EQ(toast.size(), size);
    }
    // A long text widens the window and never wraps onto a second line.
    EXPECT_GT(Toast::WindowSizeFor(QString(300, 'W')).width(), Toast::WindowSizeFor("short").width());
    EXPECT_EQ(Toast::WindowSizeFor(QString(300, 'W')).height(), Toast::WindowSizeFor("short").height());
}

TEST(Toast, HookRecordsTextAndDurationWithoutWaiting)
{
    platform::RecordingUiHook hook;
    QElapsedTimer clock;
    clock.start();
    Toast::Show("Brix Trainer is live!", 2);
    Toast::Show("half", 0.5);
    Toast::Show("a minute", 60);
    // Shown for real, they would hold the caller for over a minute.
    EXPECT_LT(clock.elapsed(), platform::testing::scaled(std::chrono::seconds(1)).count());
    ASSERT_EQ(hook.toasts.size(), 3u);
    EXPECT_EQ(hook.toasts[0].text, "Brix Trainer is live!");
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(hook.toasts[1].durationMs, 500);
    EXPECT_EQ(hook.toasts[2].durationMs, 60000);
}

TEST(Toast, ClosesItselfAfterItsDurationAndBlocksTheCaller)
{
    QDialog owner;
    owner.resize(400, 300);
    owner.show();
    platform::setMainWindow(&owner);
    Toast toast("closing soon", 0.15, &owner);
    bool modalWhileOpen = false;
    QImage shown;
    QTimer::singleShot(50, [&] {
        modalWhileOpen = toast.isVisible() && QApplication::activeModalWidget() == &toast;
        shown = toast.grab().toImage();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(toast.DoModal(), 0);
    const qint64 elapsed = clock.elapsed();
    platform::setMainWindow(nullptr);
    EXPECT_GE(elapsed, 140);
    EXPECT_FALSE(toast.isVisible());
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_EQ(toast.parentWidget(), &owner);
    // Grey background with dark text starting at (15, 15).
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(3, 3)), QColor(220, 220, 220));
    bool darkTextNearOrigin = false;
    for (int y = 15; y < 30 && !darkTextNearOrigin; ++y)
        for (int x = 15; x < 25; ++x)
            if (qGray(shown.pixel(x, y)) < 100) {
                darkTextNearOrigin = true;
                break;
            }
    EXPECT_TRUE(darkTextNearOrigin);
    for (int y = 0; y < 14; ++y)
        EXPECT_NE(qGray(shown.pixel(16, y)), 0) << "nothing is drawn above the text's top";
}
