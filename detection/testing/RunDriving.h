#pragma once
// What the detecting programs' run tests drive a run with: waits that take no time and a Stop
// that comes when the test says, and the stepping of a run to its end.
#include "detection/RunWaits.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace detection::testing {

// Every pause is noted and ends at once (Elapsed), unless Stop has come: then it is cut short
// (Stopped), as on a worker. Stop comes when the test calls requestStop(), at the `stopAt`-th
// pause, or from the worker whose token the waits were made on. A live stream's frame waits
// are a real token's: the frame that comes ends them, and so does Stop.
class RecordingWaits : public RunWaits {
public:
    // A run with no worker: Stop is the test's alone.
    RecordingWaits();
    // A run on a worker: the worker's Stop as well.
    explicit RecordingWaits(platform::StopToken stop);

    // The pause that Stop cuts short (1: the first) and with it every later one; 0: none.
    std::size_t stopAt = 0;
    // Runs inside every pause, with its length, before the pause ends (on the run's thread): a
    // test changes settings or asks for Stop here, as an operator would while the run waits.
    std::function<void(std::chrono::milliseconds)> duringPause;

    // Stop, as the operator's: the stop question says so, and every wait from now on is cut short.
    void requestStop();
    // The pauses asked for so far, in order; from any thread.
    std::vector<std::chrono::milliseconds> pauses() const;
    // Waits for runs that make their own on their worker (the Monitor's cameras): each on its
    // worker's token, every pause noted in this one's pauses().
    RunWaitsFactory onEachWorker() const;

    bool stopRequested() const override;
    platform::SleepEnd pause(std::chrono::milliseconds duration) override;
    platform::SleepEnd waitForFrame(std::chrono::milliseconds duration) override;

private:
    struct Log {
        mutable std::mutex lock;
        std::vector<std::chrono::milliseconds> pauses;
    };
    RecordingWaits(platform::StopToken stop, std::shared_ptr<Log> log);

    std::shared_ptr<Log> m_log;
    std::size_t m_pausesHere = 0;
    std::atomic<bool> m_stopped{false};
};

// Starts the run and steps it until it ends (at most `mostSteps` steps, so that a run that
// never ends fails its test instead of holding it).
template <class Run>
void stepToEnd(Run& run, int mostSteps = 1000)
{
    run.start();
    for (int i = 0; i < mostSteps && run.step(); ++i) {
    }
}

} // namespace detection::testing
