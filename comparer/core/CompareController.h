#pragma once
// Pelvane's Start, Stop and closing: the compare runs side by side and the state they read.
// Start takes the window's three texts, refuses an empty one or a cascade that does not load
// before anything changes, loads both classifiers on the caller's thread and runs one more
// compare on them beside those running.
#include "comparer/core/CompareRun.h"
#include "detection/StartOutcome.h"

#include <QString>

namespace pelvane {

// The texts Start takes from the window's boxes.
struct CompareTexts {
    QString source;
    QString cascadeA;
    QString cascadeB;
};

class CompareController {
public:
    // The runs hand their views, counts and notices to `sink`, which never waits.
    explicit CompareController(CompareSink& sink);
    // Stops every run and waits for them.
    ~CompareController();
    CompareController(const CompareController&) = delete;
    CompareController& operator=(const CompareController&) = delete;

    // What the runs read; only the window's thread writes it.
    CompareState& state() { return m_runs.state(); }
    const CompareState& state() const { return m_runs.state(); }
    // Tests hand the runs fake sources; a run keeps the factory it started with.
    void setFrameSourceFactory(detection::FrameSourceFactory factory) { m_runs.setFrameSourceFactory(std::move(factory)); }

    // Refuses "No can do! No source specified.", "... No cascade A specified.", "... No
    // cascade B specified.", "... Cascade A does not load." or "... Cascade B does not load.";
    // otherwise both cascades run with scale 1.10 and 3 neighbours (where Start puts the
    // sliders) on one more run. Not started, and nothing said, after close().
    detection::StartOutcome start(const CompareTexts& texts);
    // Every run ends after its current frame; never waits.
    void stopAll() { m_runs.stopAll(); }
    // Stops every run and waits for them with events flowing; no run starts after it.
    void close() { m_runs.close(); }
    // Runs started and not yet returned.
    int running() const { return m_runs.running(); }

private:
    CompareRuns m_runs;
};

} // namespace pelvane
