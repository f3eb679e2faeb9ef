#include "analyzer/core/RunController.h"

namespace oskarda {

RunController::RunController(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource)
    : m_state(state), m_sink(sink), m_openSource(std::move(openSource))
{
}

RunController::~RunController() { shutdown(); }

bool RunController::start()
{
    if (m_starting || m_shutDown)
        return false;
    m_starting = true;
    // A stopped run may still be in its frame; it must see the flag clear, and end, before
    // the flag is set again for the next one.
    m_state.running = false;
    m_worker.stopAndJoin();
    m_starting = false;
    if (m_shutDown)
        return false;

    m_state.running = true;
    const bool started = m_worker.start([this](const platform::StopToken& stop) {
        try {
            AnalysisRun run(m_state, m_sink, m_openSource,
                            [&stop](std::chrono::milliseconds wait) { return stop.sleepFor(wait); });
            run.run();
        } catch (const std::exception& e) {
            m_sink.runFailed(RunFailure::OpenCvError, QString::fromLocal8Bit(e.what()));
        }
    });
    if (!started)
        m_state.running = false;
    return started;
}

void RunController::stop()
{
    m_state.running = false;
    m_worker.requestStop();
}

void RunController::shutdown()
{
    m_shutDown = true;
    m_state.running = false;
    m_worker.close();
}

bool RunController::workerActive() const { return m_worker.running(); }

} // namespace oskarda
