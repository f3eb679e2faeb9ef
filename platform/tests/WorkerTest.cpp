#include "platform/Worker.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A step the test holds: the work waits at it until the test opens it.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    // False when it was not opened within the wait's scaled limit.
    [[nodiscard]] bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, platform::testing::scaled(platform::testing::kDefaultWait), [this] { return m_open; });
    }
    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace

TEST(StopSleeper, WakeEndsTheWaitWithoutStoppingTheRun)
{
    StopSleeper sleeper;
    Gate waiting;
    std::atomic<int> first{-1};
    std::thread waiter([&] {
        waiting.open();
        first = int(sleeper.waitFor(1h));
    });
    ASSERT_TRUE(waiting.wait());
    // Whether the waiter is already inside its wait or not, the wake ends that wait.
    sleeper.wake();
    waiter.join();
    EXPECT_EQ(first, int(SleepEnd::Woken));
    EXPECT_FALSE(sleeper.stopped());
    // A wake given while nobody waits ends the next wait only.
    sleeper.wake();
    EXPECT_EQ(sleeper.waitFor(1h), SleepEnd::Woken);
    EXPECT_EQ(sleeper.waitFor(1ms), SleepEnd::Elapsed);
    // Stop wins over a pending wake.
    sleeper.wake();
    sleeper.stop();
    EXPECT_EQ(sleeper.waitFor(1h), SleepEnd::Stopped);
}

TEST(Worker, StopDuringAWaitEndsItAtOnce)
{
    Worker worker;
    Gate entered;
    std::atomic<bool> slept{true};
    std::vector<WorkEnd> ends;
    ASSERT_TRUE(worker.start(
        [&](const StopToken& token) {
            entered.open();
            slept = token.sleepFor(1h);
        },
        [&](const WorkEnd& end) { ends.push_back(end); }));
    ASSERT_TRUE(entered.wait());
    EXPECT_TRUE(worker.running());
    worker.requestStop(); // returns at once; the work ends on its own
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !ends.empty(); }, "the work's notice"));
    EXPECT_FALSE(slept);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].stopRequested);
    EXPECT_FALSE(ends[0].failed);
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(worker.idle());
}

TEST(Worker, StopDuringWorkEndsItAtTheNextCheck)
{
    Worker worker;
    Gate stepDone, next;
    std::atomic<int> steps{0};
    ASSERT_TRUE(worker.start([&](const StopToken& token) {
        while (!token.stopRequested()) {
            ++steps;
            stepDone.open();
            EXPECT_TRUE(next.wait()); // a step of work that does not look at the token
        }
    }));
    ASSERT_TRUE(stepDone.wait());
    worker.requestStop();
    EXPECT_TRUE(worker.running()); // still inside its step
    next.open();
    worker.stopAndJoin();
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(worker.running());
}

TEST(Worker, WhatTheWorkThrowsBecomesItsOutcome)
{
    const struct {
        const char* name;
        std::function<void()> work;
        std::string error;
    } table[] = {
        {"standard exception", [] { throw std::runtime_error("no frames"); }, "no frames"},
        {"anything else", [] { throw 42; }, "unknown exception"},
        {"no exception", [] {}, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Worker worker;
        std::vector<WorkEnd> ends;
        ASSERT_TRUE(worker.start([&](const StopToken&) { row.work(); }, [&](const WorkEnd& end) { ends.push_back(end); }));
        ASSERT_TRUE(platform::testing::waitUntil([&] { return !ends.empty(); }, "the work's notice"));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].failed, !row.error.empty());
        EXPECT_EQ(ends[0].error, row.error);
        EXPECT_FALSE(ends[0].stopRequested);
        // The worker is usable again after a failure.
        bool again = false;
        ASSERT_TRUE(worker.start([](const StopToken&) {}, [&](const WorkEnd&) { again = true; }));
        worker.stopAndJoin();
        EXPECT_TRUE(again);
    }
}

TEST(Worker, StartWaitsForTheOldWorkAndTwoNeverOverlap)
{
    QObject window;
    Worker worker;
    Gate entered, release;
    std::atomic<int> active{0}, mostActive{0};
    std::vector<std::string> log;
    const auto work = [&](const char* name, Gate* hold) {
        return [&, name, hold](const StopToken&) {
            mostActive = std::max(mostActive.load(), ++active);
            if (hold) {
                entered.open();
                EXPECT_TRUE(hold->wait()); // finishing its step after Stop, deaf to the token
            }
            --active;
            (void)name;
        };
    };
    ASSERT_TRUE(worker.start(work("first", &release), [&](const WorkEnd&) { log.push_back("first ended"); }));
    ASSERT_TRUE(entered.wait());
    // While the second Start waits, the old work is let go, and a third Start is refused.
    bool nestedStart = true;
    postTo(&window, [&] {
        nestedStart = worker.start([](const StopToken&) {});
        log.push_back("released");
        release.open();
    });
    ASSERT_TRUE(worker.start(work("second", nullptr), [&](const WorkEnd&) { log.push_back("second ended"); }));
    EXPECT_FALSE(nestedStart);
    // The old work's notice came before the new work began.
    EXPECT_EQ(log, (std::vector<std::string>{"released", "first ended"}));
    worker.stopAndJoin();
    EXPECT_EQ(log.back(), "second ended");
    EXPECT_EQ(mostActive, 1);
}

TEST(Worker, ACloseWhileAStartWaitsStartsNothing)
{
    QObject window;
    Worker worker;
    Gate entered, release;
    ASSERT_TRUE(worker.start([&](const StopToken&) {
        entered.open();
        EXPECT_TRUE(release.wait());
    }));
    ASSERT_TRUE(entered.wait());
    postTo(&window, [&] {
        release.open();
        worker.close();
    });
    bool secondRan = false;
    EXPECT_FALSE(worker.start([&](const StopToken&) { secondRan = true; }));
    EXPECT_FALSE(worker.start([&](const StopToken&) { secondRan = true; }));
    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(worker.closed());
    EXPECT_TRUE(worker.idle());
}

TEST(Worker, ClosingJoinsWithEventsFlowing)
{
    QObject window;
    Worker worker;
    Gate entered;
    bool answered = false, noticeShown = false;
    std::vector<WorkEnd> ends;
    ASSERT_TRUE(worker.start(
        [&](const StopToken& token) {
            entered.open();
            token.sleepFor(1h);
            // After Stop the work still asks the window something and posts a last notice:
            // a join that let no events through would hang on the first and lose the second.
            QMetaObject::invokeMethod(&window, [&] { answered = true; }, Qt::BlockingQueuedConnection);
            postTo(&window, [&] { noticeShown = true; });
        },
        [&](const WorkEnd& end) { ends.push_back(end); }));
    ASSERT_TRUE(entered.wait());
    worker.close();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(noticeShown);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].stopRequested);
    EXPECT_FALSE(worker.start([](const StopToken&) {}));
}

TEST(Worker, WakeEndsTheWorksWaitAndTheRunGoesOn)
{
    Worker worker;
    Gate waiting;
    std::atomic<int> woken{0};
    ASSERT_TRUE(worker.start([&](const StopToken& token) {
        for (;;) {
            waiting.open();
            const SleepEnd end = token.waitFor(1h);
            if (end == SleepEnd::Stopped)
                return;
            if (end == SleepEnd::Woken)
                ++woken;
        }
    }));
    ASSERT_TRUE(waiting.wait());
    worker.wake();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return woken.load() == 1; }, "the work is woken"));
    EXPECT_TRUE(worker.running());
    worker.stopAndJoin();
    EXPECT_EQ(woken, 1);
}

TEST(Worker, DestroyingItStopsAndJoinsAndDropsTheNotice)
{
    Gate entered;
    bool notified = false;
    std::atomic<bool> returned{false};
    {
        Worker worker;
        ASSERT_TRUE(worker.start(
            [&](const StopToken& token) {
                entered.open();
                token.sleepFor(1h);
                returned = true;
            },
            [&](const WorkEnd&) { notified = true; }));
        ASSERT_TRUE(entered.wait());
    }
    EXPECT_TRUE(returned);
    QCoreApplication::sendPostedEvents(); // nothing queued may arrive later either
    EXPECT_FALSE(notified);
}

TEST(WorkerSet, WorksRunBesideEachOtherAndStopTogether)
{
    WorkerSet set;
    Gate firstIn, secondIn;
    std::vector<WorkEnd> ends;
    const auto waitForStop = [](Gate& in) {
        return [&in](const StopToken& token) {
            in.open();
            token.sleepFor(1h);
        };
    };
    const auto record = [&](const WorkEnd& end) { ends.push_back(end); };
    ASSERT_TRUE(set.start(waitForStop(firstIn), record));
    ASSERT_TRUE(set.start(waitForStop(secondIn), record));
    ASSERT_TRUE(firstIn.wait());
    ASSERT_TRUE(secondIn.wait());
    EXPECT_EQ(set.running(), 2);

    // A third one ends on its own; the others run on with their own tokens. Returned, it
    // stays unfinished until its notice is delivered.
    ASSERT_TRUE(set.start([](const StopToken&) {}, record));
    ASSERT_TRUE(platform::testing::waitUntilWithEventsHeld([&] { return set.running() == 2; }, "the third work returns"));
    EXPECT_EQ(set.unfinished(), 3);
    EXPECT_TRUE(ends.empty());
    ASSERT_TRUE(platform::testing::waitUntil([&] { return ends.size() == 1; }, "the third work's notice"));
    EXPECT_FALSE(ends[0].stopRequested);
    EXPECT_EQ(set.running(), 2);
    EXPECT_EQ(set.unfinished(), 2);

    set.stopAndJoinAll();
    EXPECT_EQ(set.running(), 0);
    EXPECT_EQ(set.unfinished(), 0);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_TRUE(ends[1].stopRequested);
    EXPECT_TRUE(ends[2].stopRequested);

    // Stopped, not closed: Start works again until close().
    ASSERT_TRUE(set.start([](const StopToken&) {}, record));
    set.close();
    EXPECT_EQ(ends.size(), 4u);
    EXPECT_FALSE(set.start([](const StopToken&) {}));
}

TEST(WorkerSet, ANoticeMayStartTheNextWork)
{
    WorkerSet set;
    int started = 0;
    std::function<void(const WorkEnd&)> again = [&](const WorkEnd&) {
        if (++started < 3)
            set.start([](const StopToken&) {}, again);
    };
    ASSERT_TRUE(set.start([](const StopToken&) {}, again));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return started == 3; }, "the third work's notice"));
    set.close();
    EXPECT_EQ(started, 3);
}
