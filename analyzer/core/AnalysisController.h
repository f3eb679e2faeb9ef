#pragma once
// Oskarda's runs, one at a time on the detection run controller, and the state they read,
// which the window writes.
#include "analyzer/core/AnalysisRun.h"
#include "detection/RunController.h"

#include <memory>

namespace oskarda {

class RunController {
public:
    // The runs read the controller's own state.
    explicit RunController(RunSink& sink, detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    // The runs read `state`, which outlives the controller (tests).
    RunController(RunState& state, RunSink& sink,
                  detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Sets the running flag and starts a run. A run still finishing its last frame after
    // Stop is waited for first (events keep flowing), so two never share a camera. False,
    // and nothing started, when called again during that wait, when Stop is pressed during
    // it, or after shutdown.
    bool start();
    // Clears the running flag and cuts the run's waits short; does not wait for it.
    void stop() { m_controller.stop(); }
    // Stop, then wait for the run with events flowing (closing the window). No run starts
    // after it.
    void shutdown() { m_controller.shutdown(); }
    // A run has started and not yet returned.
    bool workerActive() const { return m_controller.workerActive(); }

    RunState& state() { return m_state; }
    const RunState& state() const { return m_state; }

private:
    std::unique_ptr<RunState> m_ownState;
    RunState& m_state;
    RunSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    detection::RunController m_controller; // last: it joins the run before the rest goes
};

} // namespace oskarda
