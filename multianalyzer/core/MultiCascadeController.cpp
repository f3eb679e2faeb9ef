#include "multianalyzer/core/RunController.h"

namespace nimbrel {

RunController::RunController(RunSink& sink)
    : m_sink(sink),
      m_work(multiCascadeWork(*this, detection::openCaptureFrameSource, productDataRecorder())),
      m_controller(m_settings.running)
{
}

RunController::~RunController() { shutdown(); }

bool RunController::start(const RunTexts& texts, platform::Worker::Finished ended)
{
    const RunWork work = m_work;
    return m_controller.start(
        [work, texts](const platform::StopToken& stop) {
            if (work)
                work(texts, stop);
        },
        std::move(ended));
}

RunWork multiCascadeWork(RunController& runs, detection::FrameSourceFactory openSource, RecorderFactory openRecorder)
{
    return [&runs, openSource = std::move(openSource), openRecorder = std::move(openRecorder)](
               const RunTexts& texts, const platform::StopToken& stop) {
        MultiCascadeRun run(texts, RunParts{runs.liveSettings(), runs.slotStats(), runs.charts(), runs.runLoad()},
                            runs.sink(), openSource, openRecorder, detection::waitsOf(stop));
        run.run();
    };
}

} // namespace nimbrel
