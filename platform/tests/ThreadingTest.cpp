/*
 * Tests two threading helpers: StopSleeper, whose sleep ends early and returns false once stop is
 * called and keeps doing so until reset, and postTo, which hands a call from a worker thread to
 * the thread that owns a QObject.
 */
#include "platform/Threading.h"
#include "platform/testing/Wait.h"

#include <QObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

TEST(Threading, StopCutsASleepShort)
{
    StopSleeper sleeper;
    std::atomic<bool> finished{false};
    std::atomic<bool> result{true};
    std::thread worker([&] {
        result = sleeper.sleepFor(60s);
        finished = true;
    });
    // stop may run before or after the worker starts sleeping; either way the 60-second sleep must
    // end early and return false.
    sleeper.stop();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
    EXPECT_FALSE(sleeper.sleepFor(10ms)); // stays stopped until reset
    sleeper.reset();
    EXPECT_TRUE(sleeper.sleepFor(1ms));
}

TEST(Threading, WorkerCallsRunOnTheWindowThread)
{
    QObject window;
    std::thread::id ranOn;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        postTo(&window, [&] {
            ranOn = std::this_thread::get_id();
            posted = true;
        });
    });
    const auto served = platform::testing::waitUntil([&] { return posted.load(); }, "the posted call has run");
    worker.join();
    ASSERT_TRUE(served);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
