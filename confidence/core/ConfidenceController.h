#pragma once
// Confidence's Start, Stop and closing: the runs side by side and the state they read. Start
// takes the window's two texts, refuses an empty one or a cascade that does not load before
// anything changes, loads the classifier on the caller's thread and runs one more on it beside
// those running.
#include "confidence/core/ConfidenceRun.h"
#include "detection/StartOutcome.h"

#include <QString>

namespace confidence {

// The texts Start takes from the window's boxes.
struct ConfidenceTexts {
    QString source;
    QString cascade;
};

class ConfidenceController {
public:
    // The runs hand their views, chart points and notices to `sink`, which never waits.
    explicit ConfidenceController(ConfidenceSink& sink);
    // Stops every run and waits for them.
    ~ConfidenceController();
    ConfidenceController(const ConfidenceController&) = delete;
    ConfidenceController& operator=(const ConfidenceController&) = delete;

    // What the runs read; only the window's thread writes it.
    ConfidenceState& state() { return m_runs.state(); }
    const ConfidenceState& state() const { return m_runs.state(); }
    // Tests hand the runs fake sources; a run keeps the factory it started with.
    void setFrameSourceFactory(detection::FrameSourceFactory factory) { m_runs.setFrameSourceFactory(std::move(factory)); }

    // Refuses "No can do! No source specified.", "No can do! No cascade specified." or "No can
    // do! Cascade does not load."; otherwise the runs take `scaleFactor` (the scale the slider
    // shows) and one more starts. Not started, and nothing said, after close().
    detection::StartOutcome start(const ConfidenceTexts& texts, double scaleFactor);
    // Every run ends at its next check, a running speed wait cut short; never waits.
    void stopAll() { m_runs.stopAll(); }
    // Stops every run and waits for them with events flowing; no run starts after it.
    void close() { m_runs.close(); }
    // Runs started and not yet returned.
    int running() const { return m_runs.running(); }

private:
    ConfidenceRuns m_runs;
};

} // namespace confidence
