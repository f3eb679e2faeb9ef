#pragma once
// Owns the worker thread of Oskarda's runs: starts, stops and joins it.
#include "analyzer/core/AnalysisRun.h"
#include "platform/Threading.h"

#include <atomic>
#include <thread>

namespace oskarda {

class RunController {
public:
    RunController(RunState& state, RunSink& sink,
                  detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Sets the running flag and starts a worker. A worker still finishing its last frame
    // after Stop is waited for first (events keep flowing), so two never share a camera.
    // False, and nothing started, when called again during that wait or after shutdown.
    bool start();
    // Clears the running flag and cuts the worker's waits short; does not wait for it.
    void stop();
    // Stop, then wait for the worker with events flowing (closing the window). No run
    // starts after it.
    void shutdown();
    // A worker thread exists that has not finished.
    bool workerActive() const;

private:
    void joinFinishedWorker();

    RunState& m_state;
    RunSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    platform::StopSleeper m_sleeper;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    bool m_starting = false; // the user-interface thread is inside start()
    bool m_shutDown = false;
};

} // namespace oskarda
