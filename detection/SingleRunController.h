#pragma once
// Starts, stops and joins a program's runs one at a time on a platform::Worker, for the
// programs whose second run would share what only one may use (a camera, the views, the
// charts). The program's running flag tells its window that a run is on; the run itself asks
// its worker's stop token (its RunWaits), which Stop sets and which cuts its waits short.
#include "platform/Worker.h"

#include <atomic>

namespace detection {

class SingleRunController {
public:
    // `running` is the program's flag: set for a run, cleared by Stop.
    explicit SingleRunController(std::atomic<bool>& running);
    ~SingleRunController();
    SingleRunController(const SingleRunController&) = delete;
    SingleRunController& operator=(const SingleRunController&) = delete;

    // Waits for a stopped run that is still finishing its frame, with events flowing, so that
    // two runs never overlap and nothing of the last reaches what the next one resets. False
    // when the wait must not be followed by a start: Stop was pressed during it (that Stop
    // cancels the Start that waited), a start was asked for during it, or the owner shut down.
    bool finishLast();
    // finishLast(), then sets the running flag and starts `work`; `finished` runs on the
    // owner's thread once it returned. False, and nothing started, when finishLast() said so.
    bool start(platform::Worker::Work work, platform::Worker::Finished finished = {});
    // Clears the running flag and cuts the run's waits short; never waits. During a Start's
    // wait for the last run it cancels that Start.
    void stop();
    // Stop, then wait for the run with events flowing (the owner is closing). No run starts
    // after it.
    void shutdown();
    // Ends the run's current wait without stopping it (a frame advance).
    void wake() { m_worker.wake(); }

    // A run has started and not yet returned.
    bool workerActive() const { return m_worker.running(); }
    // No thread left to join and no notice left to deliver.
    bool idle() const { return m_worker.idle(); }

private:
    std::atomic<bool>& m_running;
    platform::Worker m_worker;
    bool m_starting = false;  // inside finishLast()'s wait
    bool m_cancelled = false; // Stop came during that wait
    bool m_shutDown = false;
};

} // namespace detection
