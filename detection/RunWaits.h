#pragma once
// Every wait of a run and its stop question come from one place: the stop token of the worker
// the run is on. Stop cuts each wait short and answers the stop question; wake() ends a wait
// early without stopping the run (a live stream's frame came, a frame advance, new settings).
// The run, its work and its live feed all wait through the one RunWaits they are given, so
// none of them can be left without a wait.
#include "platform/Threading.h"
#include "platform/Worker.h"

#include <chrono>
#include <functional>
#include <memory>

namespace detection {

class RunWaits {
public:
    // The waits of a run on the worker that hands it `stop`.
    explicit RunWaits(platform::StopToken stop);
    virtual ~RunWaits();
    RunWaits(const RunWaits&) = delete;
    RunWaits& operator=(const RunWaits&) = delete;

    // The stop question: whether Stop has been asked for.
    virtual bool stopRequested() const;
    // A pause of the run: the back-off after a read that gave nothing, a speed or step delay,
    // the pause before a live source is opened again. Up to `duration`: Stopped when Stop came
    // before or during it, Woken when wake() ended it early.
    virtual platform::SleepEnd pause(std::chrono::milliseconds duration);
    // A live stream's wait for its next frame, up to `duration`; the stream's reader ends it
    // through wake() when the frame comes.
    virtual platform::SleepEnd waitForFrame(std::chrono::milliseconds duration);
    // A pause that Stop cuts short (false).
    bool sleepFor(std::chrono::milliseconds duration) { return pause(duration) != platform::SleepEnd::Stopped; }
    // Ends the wait under way early, or the next one when none is; from any thread.
    void wake() const;

private:
    platform::StopToken m_stop;
};

// Makes the waits of a run on the stop token of its worker.
using RunWaitsFactory = std::function<std::unique_ptr<RunWaits>(const platform::StopToken&)>;

} // namespace detection
