#include "platform/HoverTracker.h"
#include "platform/WinRect.h"
#include "platform/testing/Wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;
using platform::testing::kDefaultWait;
using platform::testing::scaledMs;
using platform::testing::waitUntil;

TEST(WinRect, LeftAndTopEdgesBelongRightAndBottomDoNot)
{
    const WinRect pane{10, 10, 330, 250};
    EXPECT_EQ(pane.width(), 320);
    EXPECT_EQ(pane.height(), 240);
    EXPECT_TRUE(pane.contains({10, 10}));
    EXPECT_TRUE(pane.contains({329, 249}));
    EXPECT_FALSE(pane.contains({330, 100}));
    EXPECT_FALSE(pane.contains({100, 250}));
    EXPECT_EQ(pane.toQRect(), QRect(10, 10, 320, 240));
    EXPECT_EQ(WinRect::fromQRect(pane.toQRect()), pane);
}

// A window watched as a whole, as the monitor watches its panes: one rest per stay.
TEST(HoverTracker, OneRestPerStayThenOnlyLeaving)
{
    QWidget window;
    window.resize(400, 300);
    auto* other = new QWidget(&window);
    other->setGeometry(350, 250, 40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, scaledMs(kDefaultWait)));
    QTest::mouseMove(other, QPoint(5, 5));

    HoverTracker tracker(30);
    tracker.watch(&window);
    QSignalSpy rests(&tracker, &HoverTracker::rested);
    QSignalSpy leaves(&tracker, &HoverTracker::left);

    // The hover time itself ends the wait.
    QTest::mouseMove(&window, QPoint(20, 30));
    ASSERT_TRUE(waitUntil([&] { return rests.count() == 1; }, "the first rest"));
    EXPECT_EQ(rests.at(0).at(1).toPoint(), QPoint(20, 30));
    EXPECT_EQ(rests.at(0).at(2).toPoint(), window.mapToGlobal(QPoint(20, 30)));
    // Keeping still, or moving about, starts no second wait, so no second rest can come.
    QTest::mouseMove(&window, QPoint(120, 130));
    EXPECT_FALSE(tracker.waiting());
    tracker.restNow();
    EXPECT_EQ(rests.count(), 1);

    // Onto a child window counts as leaving; coming back needs a new rest.
    QTest::mouseMove(other, QPoint(5, 5));
    EXPECT_EQ(leaves.count(), 1);
    QTest::mouseMove(&window, QPoint(200, 100));
    EXPECT_TRUE(tracker.waiting());
    tracker.restNow();
    ASSERT_EQ(rests.count(), 2);
    EXPECT_EQ(rests.at(1).at(1).toPoint(), QPoint(200, 100));

    tracker.unwatch(&window);
    EXPECT_EQ(leaves.count(), 2);
    QTest::mouseMove(other, QPoint(6, 6));
    QTest::mouseMove(&window, QPoint(20, 20));
    EXPECT_FALSE(tracker.waiting());
    tracker.restNow();
    EXPECT_EQ(rests.count(), 2);
}

// A widget split into zones: moving into another zone ends the stay as leaving would, and the
// new zone needs a rest of its own; moving within a zone keeps the stay.
TEST(HoverTracker, AnotherZoneOfTheSameWidgetEndsTheStay)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, scaledMs(kDefaultWait)));

    HoverTracker tracker(10000);
    tracker.watch(&window);
    tracker.setZones(&window, [](const QPoint& p) { return p.x() < 100 ? 1 : 2; });
    QSignalSpy rests(&tracker, &HoverTracker::rested);
    QSignalSpy leaves(&tracker, &HoverTracker::left);

    QTest::mouseMove(&window, QPoint(20, 20));
    tracker.restNow();
    ASSERT_EQ(rests.count(), 1);
    QTest::mouseMove(&window, QPoint(60, 50)); // same zone: still rested
    EXPECT_EQ(leaves.count(), 0);
    EXPECT_FALSE(tracker.waiting());

    QTest::mouseMove(&window, QPoint(150, 50)); // the other zone
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_TRUE(tracker.waiting());
    tracker.restNow();
    ASSERT_EQ(rests.count(), 2);
    EXPECT_EQ(rests.at(1).at(1).toPoint(), QPoint(150, 50));

    // A move into another zone before the rest restarts the wait there.
    QTest::mouseMove(&window, QPoint(50, 50));
    EXPECT_EQ(leaves.count(), 2);
    QTest::mouseMove(&window, QPoint(140, 50));
    EXPECT_EQ(leaves.count(), 3);
    tracker.restNow();
    ASSERT_EQ(rests.count(), 3);
    EXPECT_EQ(rests.at(2).at(1).toPoint(), QPoint(140, 50));

    // Without zones the widget is one zone again.
    tracker.setZones(&window, {});
    QTest::mouseMove(&window, QPoint(20, 50));
    EXPECT_EQ(leaves.count(), 3);
}
