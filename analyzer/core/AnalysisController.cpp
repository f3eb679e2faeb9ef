/*
 * Checks the window's texts and starts analysis runs, one at a time, on a SingleRunController.
 * Each run builds a fresh AnalysisRun on the worker from copies of the texts and the frame-source
 * factory. The controller either owns its RunState or borrows one from the caller, and the run
 * reads that state and reports to the sink.
 */
#include "analyzer/core/AnalysisController.h"

namespace oskarda {

// m_state can bind to *m_ownState because m_ownState is declared first and is built first;
// m_controller, declared last, then sees a bound m_state.
AnalysisController::AnalysisController(RunSink& sink, detection::FrameSourceFactory openSource)
    : m_ownState(std::make_unique<RunState>()),
      m_state(*m_ownState),
      m_sink(sink),
      m_openSource(std::move(openSource)),
      m_controller(m_state.running)
{
}

AnalysisController::AnalysisController(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource)
    : m_state(state), m_sink(sink), m_openSource(std::move(openSource)), m_controller(state.running)
{
}

AnalysisController::~AnalysisController() { shutdown(); }

detection::StartOutcome AnalysisController::start(const RunTexts& texts, const std::function<void()>& accepted)
{
    using detection::StartOutcome;
    if (m_state.running.load()) {
        // A second worker would draw into the same views and hold the same camera.
        return StartOutcome::refused(QStringLiteral("No can do! Analyzer is already running."));
    }
    if (texts.source.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No source specified."));
    if (texts.cascade.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No cascade specified."));
    // The window hears `accepted` only after all three checks pass, so a refused Start changes
    // nothing on screen. With both texts empty, the source refusal wins.
    if (accepted)
        accepted();

    // Both views' video goes on before the controller is asked, so a run's first frame reaches
    // both views; the switches stay on even when the controller does not start.
    m_state.small.video = true;
    m_state.large.video = true;
    // The run gets its own copies: nothing it reads changes under it.
    const bool started = m_controller.start(
        [this, texts, openSource = m_openSource](const platform::StopToken& stop) {
            // The waits take the worker's stop token, so the run's back-off ends as soon as Stop
            // is requested.
            detection::RunWaits waits(stop);
            AnalysisRun run(texts, m_state, m_sink, openSource, waits);
            run.run();
        });
    return started ? StartOutcome::runStarted() : StartOutcome::notStarted();
}

} // namespace oskarda
