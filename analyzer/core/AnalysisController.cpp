#include "analyzer/core/RunController.h"

namespace oskarda {

RunController::RunController(RunSink& sink, detection::FrameSourceFactory openSource)
    : m_ownState(std::make_unique<RunState>()),
      m_state(*m_ownState),
      m_sink(sink),
      m_openSource(std::move(openSource)),
      m_controller(m_state.running)
{
}

RunController::RunController(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource)
    : m_state(state), m_sink(sink), m_openSource(std::move(openSource)), m_controller(state.running)
{
}

RunController::~RunController() { shutdown(); }

bool RunController::start()
{
    return m_controller.start([this](const platform::StopToken& stop) {
        AnalysisRun run(m_state, m_sink, m_openSource, detection::waitsOf(stop));
        run.run();
    });
}

} // namespace oskarda
