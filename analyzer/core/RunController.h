#pragma once
// Starts, stops and joins Oskarda's runs, one at a time, on a platform::Worker.
#include "analyzer/core/AnalysisRun.h"
#include "platform/Worker.h"

namespace oskarda {

class RunController {
public:
    RunController(RunState& state, RunSink& sink,
                  detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Sets the running flag and starts a run. A run still finishing its last frame after
    // Stop is waited for first (events keep flowing), so two never share a camera. False,
    // and nothing started, when called again during that wait or after shutdown.
    bool start();
    // Clears the running flag and cuts the run's waits short; does not wait for it.
    void stop();
    // Stop, then wait for the run with events flowing (closing the window). No run starts
    // after it.
    void shutdown();
    // A run has started and not yet returned.
    bool workerActive() const;

private:
    RunState& m_state;
    RunSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    platform::Worker m_worker;
    bool m_starting = false; // the user-interface thread is inside start()
    bool m_shutDown = false;
};

} // namespace oskarda
