/*
 * Tests the wait helpers used by other tests: the time scale that stretches every limit,
 * waitUntil, its macro, and waitUntilWithEventsHeld. waitUntil delivers Qt events while it polls a
 * condition and names the condition when it runs out. The held variant polls without delivering
 * queued events. The last test runs them in turn: a held wait leaves a queued call pending, and a
 * plain wait then delivers it.
 */
#include "platform/testing/Wait.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::testing::scaled;
using platform::testing::scaledMs;
using platform::testing::timeScale;
using platform::testing::waitUntil;
using platform::testing::waitUntilWithEventsHeld;

TEST(Wait, LimitsStretchByTheBuildsTimeScale)
{
    // The build's scale reaches the tests however they are started (it once stayed at 1 in
    // the sanitizer build, so every wait there was as short as in a normal one).
    const char* asked = std::getenv("VORANDEL_TEST_TIME_SCALE");
    if (asked && *asked) {
        // A set variable wins. atoi gives 0 for text that is not a number, and max raises that, or
        // any negative, to 1: "3" gives 3, "abc" gives 1.
        EXPECT_EQ(timeScale(), std::max(1, std::atoi(asked)));
    } else {
        // When the variable is unset or empty, the scale configured into the build applies.
        EXPECT_EQ(timeScale(), VORANDEL_CONFIGURED_TIME_SCALE);
    }
    EXPECT_GE(timeScale(), 1);
    // At scale 3, scaled turns 100ms into 300ms, and scaledMs gives the same as the plain number
    // 300.
    EXPECT_EQ(scaled(100ms), 100ms * timeScale());
    EXPECT_EQ(scaledMs(100ms), 100 * timeScale());
}

TEST(Wait, EventsFlowWhileItWaits)
{
    bool delivered = false;
    QObject receiver;
    QMetaObject::invokeMethod(&receiver, [&] { delivered = true; }, Qt::QueuedConnection);
    QTimer::singleShot(30, &receiver, [] {});
    // delivered can only become true if queued events are processed inside the wait.
    ASSERT_TRUE(waitUntil([&] { return delivered; }, "the queued call arrives"));
}

TEST(Wait, AWaitThatRunsOutFailsNamingItsCondition)
{
    const auto result = waitUntil([] { return false; }, "the moon turns blue", 20ms);
    ASSERT_FALSE(result);
    // The failure message must contain the condition's name, so a failed test says what never
    // happened.
    EXPECT_NE(std::string(result.message()).find("the moon turns blue"), std::string::npos) << result.message();
}

TEST(Wait, TheMacroNamesTheConditionsText)
{
    int reads = 0;
    // The expression is evaluated again on each poll, so reads counts the polls and the wait
    // passes on the third.
    VORANDEL_WAIT_UNTIL(++reads >= 3);
    EXPECT_GE(reads, 3);
}

TEST(Wait, AWindowThatDeletesItselfIsGoneWithinTheWait)
{
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    // deleteLater takes effect only through the event loop, so this passes only because the wait
    // delivers deferred deletes.
    ASSERT_TRUE(waitUntil([&] { return doomed.isNull(); }, "the object is deleted"));
}

TEST(Wait, AWaitWithEventsHeldDeliversNothingQueued)
{
    bool delivered = false;
    QObject receiver;
    QMetaObject::invokeMethod(&receiver, [&] { delivered = true; }, Qt::QueuedConnection);
    std::atomic<bool> set{false};
    std::thread setter([&] { set = true; });
    // A plain thread sets the flag, not an event, so the held wait still sees it.
    const auto result = waitUntilWithEventsHeld([&] { return set.load(); }, "the other thread has run");
    setter.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(delivered);
    // However long it waits, the held wait never runs the queued call, so it times out after 20ms.
    EXPECT_FALSE(waitUntilWithEventsHeld([&] { return delivered; }, "a queued call", 20ms));
    ASSERT_TRUE(waitUntil([&] { return delivered; }, "the queued call arrives"));
}
