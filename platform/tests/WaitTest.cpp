#include "platform/testing/Wait.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::testing::scaled;
using platform::testing::timeScale;
using platform::testing::waitUntil;

TEST(Wait, LimitsStretchByTheBuildsTimeScale)
{
    EXPECT_GE(timeScale(), 1);
    EXPECT_EQ(scaled(100ms), 100ms * timeScale());
}

TEST(Wait, EventsFlowWhileItWaits)
{
    bool delivered = false;
    QObject receiver;
    QMetaObject::invokeMethod(&receiver, [&] { delivered = true; }, Qt::QueuedConnection);
    QTimer::singleShot(30, &receiver, [] {});
    ASSERT_TRUE(waitUntil([&] { return delivered; }, "the queued call arrives"));
}

TEST(Wait, AWaitThatRunsOutFailsNamingItsCondition)
{
    const auto result = waitUntil([] { return false; }, "the moon turns blue", 20ms);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("the moon turns blue"), std::string::npos) << result.message();
}

TEST(Wait, TheMacroNamesTheConditionsText)
{
    int reads = 0;
    VORANDEL_WAIT_UNTIL(++reads >= 3);
    EXPECT_GE(reads, 3);
}
