#include "analyzer/core/RunController.h"

namespace oskarda {

RunController::RunController(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource)
    : m_state(state), m_sink(sink), m_openSource(std::move(openSource))
{
}

RunController::~RunController() { shutdown(); }

void RunController::joinFinishedWorker()
{
    if (!m_worker.joinable())
        return;
    // The worker never waits for this thread, but its notices queue up here: keep them moving.
    platform::processEventsUntil([this] { return m_workerDone.load(); });
    // The events handled meanwhile may have joined it already (a close during a Start).
    if (m_worker.joinable())
        m_worker.join();
}

bool RunController::start()
{
    if (m_starting || m_shutDown)
        return false;
    m_starting = true;
    // A stopped worker may still be in its frame; it must see the flag clear before it is set again.
    m_state.running = false;
    m_sleeper.stop();
    joinFinishedWorker();
    m_starting = false;
    if (m_shutDown)
        return false;

    m_sleeper.reset();
    m_state.running = true;
    m_workerDone = false;
    m_worker = std::thread([this] {
        try {
            AnalysisRun run(m_state, m_sink, m_openSource,
                            [this](std::chrono::milliseconds wait) { return m_sleeper.sleepFor(wait); });
            run.run();
        } catch (const std::exception& e) {
            m_sink.runFailed(RunFailure::OpenCvError, QString::fromLocal8Bit(e.what()));
        }
        m_workerDone = true;
    });
    return true;
}

void RunController::stop()
{
    m_state.running = false;
    m_sleeper.stop();
}

void RunController::shutdown()
{
    m_shutDown = true;
    stop();
    joinFinishedWorker();
}

bool RunController::workerActive() const { return m_worker.joinable() && !m_workerDone.load(); }

} // namespace oskarda
