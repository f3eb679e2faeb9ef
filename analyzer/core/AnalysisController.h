#pragma once
// Oskarda's analysis runs, one at a time on the detection run controller, and the state they
// read, which the window writes. Start checks the window's texts and hands the run one snapshot
// of them and of the frame-source factory; the run loads the cascade itself, on its worker, when
// it begins, and reads no widget of the window.
#include "analyzer/core/AnalysisRun.h"
#include "detection/SingleRunController.h"
#include "detection/StartOutcome.h"

#include <functional>
#include <memory>

namespace oskarda {

class AnalysisController {
public:
    // The runs read the controller's own state.
    explicit AnalysisController(RunSink& sink,
                                detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    // The runs read `state`, which outlives the controller (tests).
    AnalysisController(RunState& state, RunSink& sink,
                       detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    ~AnalysisController();
    AnalysisController(const AnalysisController&) = delete;
    AnalysisController& operator=(const AnalysisController&) = delete;

    // The window's thread: the runs started from now on open their sources through `openSource`
    // (tests give fakes); a run keeps the factory it started with.
    void setFrameSourceFactory(detection::FrameSourceFactory openSource) { m_openSource = std::move(openSource); }

    // Refuses "No can do! Analyzer is already running.", "No can do! No source specified." or
    // "No can do! No cascade specified.". Once the texts pass, `accepted` runs (the window
    // shows what Start turns on), both views' video is switched on and the running flag set,
    // and a run starts on the texts and the frame-source factory as they are now. A run still finishing its last frame after Stop
    // is waited for first (events keep flowing), so two never share a camera; not started, and
    // nothing said, when Start is pressed again during that wait, when Stop is pressed during
    // it, or after shutdown.
    detection::StartOutcome start(const RunTexts& texts, const std::function<void()>& accepted = {});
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
    detection::FrameSourceFactory m_openSource; // the window's thread only; each run takes a copy
    detection::SingleRunController m_controller; // last: it joins the run before the rest goes
};

} // namespace oskarda
