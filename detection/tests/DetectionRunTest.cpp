// The one run of every detecting program and its waits: every wait comes from the run's stop
// token, so Stop cuts each kind short and a wake ends a pause without stopping the run; a run
// made with nothing but its policy (a live source that reconnects) has every wait it needs.
#include "detection/DetectionRun.h"
#include "detection/RunWaits.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/RunDriving.h"
#include "detection/testing/Samples.h"
#include "platform/Worker.h"
#include "platform/testing/Wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace detection;
using namespace std::chrono_literals;
using detection::testing::FakeFrameSource;
using detection::testing::RecordingWaits;
using detection::testing::sourcesOf;
using platform::testing::scaled;
using platform::testing::waitUntil;

namespace {

// A work that counts its frames and keeps what it is told, from the run's thread.
class TestWork : public FrameWork {
public:
    // Runs on every frame; false ends the run. Empty: every frame is taken.
    std::function<bool(DetectionRun&)> onFrame;

    bool workOn(cv::Mat&, DetectionRun& run) override
    {
        ++frames;
        return onFrame ? onFrame(run) : true;
    }
    void report(RunEvent event, const std::string&) override
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(event);
    }
    std::vector<RunEvent> events() const
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    bool saw(RunEvent event) const
    {
        for (const RunEvent e : events())
            if (e == event)
                return true;
        return false;
    }

    std::atomic<int> frames{0};

private:
    mutable std::mutex m_lock;
    std::vector<RunEvent> m_events;
};

// The waits of a worker's run, telling the test which kind of wait the run is in.
class WatchedWaits : public RunWaits {
public:
    using RunWaits::RunWaits;
    platform::SleepEnd pause(std::chrono::milliseconds duration) override
    {
        ++pauses;
        return RunWaits::pause(duration);
    }
    platform::SleepEnd waitForFrame(std::chrono::milliseconds duration) override
    {
        ++frameWaits;
        return RunWaits::waitForFrame(duration);
    }
    std::atomic<int> pauses{0};
    std::atomic<int> frameWaits{0};
};

const QString kLiveStream = QStringLiteral("rtsp://127.0.0.1:1/live"); // live: read for its newest frame
const cv::Mat kFrame(48, 64, CV_8UC3, cv::Scalar(1, 2, 3));

// ---- Stop cuts every kind of wait short

struct WaitCase {
    const char* name;
    RunPolicy::WhenNoFrame whenNoFrame;
    bool opens;           // the source opens (and gives frames, or none at all)
    bool gives;           // the source gives frames
    bool workPauses;      // the work pauses a minute after every frame
    bool inFrameWait;     // the run is caught in a frame wait (else in a pause)
};

class StopCutsTheWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(StopCutsTheWait, AndTheRunEndsAsStopped)
{
    const WaitCase& c = GetParam();
    TestWork work;
    if (c.workPauses)
        work.onFrame = [](DetectionRun& run) { return run.wait(60s) || run.end(RunEvent::Stopped); };
    RunPolicy policy;
    policy.whenNoFrame = c.whenNoFrame;
    // A minute for every pause and frame wait, so that only Stop can end one in time.
    policy.reconnect.reconnect = BackOff(60s, 60s);
    policy.reconnect.readRetry = BackOff(60s, 60s);
    policy.reconnect.stallLimit = 60s;
    const FrameSourceFactory open = sourcesOf([gives = c.gives](long long) { return gives ? kFrame : cv::Mat(); },
                                              25.0, c.opens);
    std::atomic<WatchedWaits*> watched{nullptr};

    platform::Worker worker;
    ASSERT_TRUE(worker.start([&](const platform::StopToken& stop) {
        WatchedWaits waits(stop);
        watched = &waits;
        DetectionRun run(work, policy, open, waits);
        run.run(parseSource(kLiveStream));
        watched = nullptr;
    }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const WatchedWaits* waits = watched.load();
            return waits && (c.inFrameWait ? waits->frameWaits.load() : waits->pauses.load()) > 0;
        },
        "the run waits"));
    QElapsedTimer stopping;
    stopping.start();
    worker.stopAndJoin();
    EXPECT_LT(stopping.elapsed(), scaled(5000ms).count());
    ASSERT_FALSE(work.events().empty());
    EXPECT_EQ(work.events().back(), RunEvent::Stopped);
    EXPECT_FALSE(work.saw(RunEvent::OpenCvError));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StopCutsTheWait,
    ::testing::Values(WaitCase{"BackOffAfterAReadThatGaveNothing", RunPolicy::WhenNoFrame::BackOff, false, false, false, false},
                      WaitCase{"TheWorksOwnPause", RunPolicy::WhenNoFrame::BackOff, true, true, true, false},
                      WaitCase{"PauseBeforeOpeningAgain", RunPolicy::WhenNoFrame::Reconnect, false, false, false, false},
                      WaitCase{"WaitForALiveFrame", RunPolicy::WhenNoFrame::Reconnect, true, false, false, true}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// A wake (a frame advance) ends the work's pause early and the run goes on.
TEST(RunWaits, AWakeEndsAPauseWithoutStoppingTheRun)
{
    TestWork work;
    work.onFrame = [](DetectionRun& run) { return run.wait(60s) || run.end(RunEvent::Stopped); };
    std::atomic<WatchedWaits*> watched{nullptr};
    platform::Worker worker;
    ASSERT_TRUE(worker.start([&](const platform::StopToken& stop) {
        WatchedWaits waits(stop);
        watched = &waits;
        DetectionRun run(work, {}, sourcesOf([](long long) { return kFrame; }), waits);
        run.run(parseSource(QStringLiteral("clip.avi")));
        watched = nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return watched.load() && watched.load()->pauses.load() == 1; }, "the first pause"));
    EXPECT_EQ(work.frames.load(), 1);
    worker.wake();
    ASSERT_TRUE(waitUntil([&] { return watched.load() && watched.load()->pauses.load() == 2; }, "the second pause"));
    EXPECT_EQ(work.frames.load(), 2);
    EXPECT_TRUE(work.events().empty()) << "the run has not ended";
    worker.stopAndJoin();
    EXPECT_EQ(work.events(), std::vector<RunEvent>{RunEvent::Stopped});
}

// ---- A run made with nothing but its policy

// A live source that reconnects, its run made with no more than the policy's kind: before,
// its waits were left empty and the first pause ended the run as an "OpenCV error".
TEST(DetectionRun, AReconnectingRunMadeWithOnlyItsPolicyWaitsAndReconnects)
{
    TestWork work;
    RecordingWaits waits;
    waits.stopAt = 3;
    RunPolicy policy;
    policy.whenNoFrame = RunPolicy::WhenNoFrame::Reconnect;
    DetectionRun run(work, policy, sourcesOf(FakeFrameSource::inOrder({}), 25.0, false), waits);
    run.run(parseSource(kLiveStream));
    EXPECT_EQ(waits.pauses(), (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms}));
    EXPECT_EQ(work.events(), (std::vector<RunEvent>{RunEvent::NoSignal, RunEvent::NoSignal, RunEvent::NoSignal,
                                                    RunEvent::Stopped}));
}

// The same run on a live source that gives frames: each frame wait is woken by the frame.
TEST(DetectionRun, AReconnectingRunMadeWithOnlyItsPolicyTakesALiveSourcesFrames)
{
    TestWork work;
    RecordingWaits waits;
    work.onFrame = [&waits, &work](DetectionRun&) {
        if (work.frames.load() == 3)
            waits.requestStop();
        return true;
    };
    RunPolicy policy;
    policy.whenNoFrame = RunPolicy::WhenNoFrame::Reconnect;
    DetectionRun run(work, policy, sourcesOf([](long long) { return kFrame; }), waits);
    run.run(parseSource(kLiveStream));
    EXPECT_EQ(work.frames.load(), 3);
    EXPECT_EQ(work.events(), std::vector<RunEvent>{RunEvent::Stopped});
}

} // namespace
