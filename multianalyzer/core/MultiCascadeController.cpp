/*
 * Starts Nimbrel's runs one at a time on a single worker. start refuses while a run is going,
 * waits for the last one to finish, and resets the frame counter and the frame advance. It then
 * takes the window's texts and hands them to the stored run work. multiCascadeWork builds the
 * program's work, which builds a fresh MultiCascadeRun on the controller's shared settings,
 * statistics, charts and load at each run.
 */
#include "multianalyzer/core/MultiCascadeController.h"

namespace nimbrel {

MultiCascadeController::MultiCascadeController(RunSink& sink)
    : m_sink(sink),
      m_work(multiCascadeWork(*this, detection::openCaptureFrameSource, productDataRecorder())),
      m_controller(m_settings.running)
{
}

MultiCascadeController::~MultiCascadeController() { shutdown(); }

detection::StartOutcome MultiCascadeController::start(const TakeTexts& takeTexts, platform::Worker::Finished ended)
{
    using detection::StartOutcome;
    if (runGoing() && m_settings.running.load())
        return StartOutcome::refused(QStringLiteral("No can do! Nimbrel is already running."));
    if (!m_controller.finishLast())
        return StartOutcome::notStarted();

    m_settings.frameCounter = 0;
    m_settings.frameAdvance = false;
    const RunTexts texts = takeTexts();
    // The worker gets its own copy, so a setRunWork call during a run leaves the running work
    // unchanged.
    const RunWork work = m_work;
    const bool started = m_controller.start(
        [work, texts](const platform::StopToken& stop) {
            if (work)
                work(texts, stop);
        },
        std::move(ended));
    return started ? StartOutcome::runStarted() : StartOutcome::notStarted();
}

RunWork multiCascadeWork(MultiCascadeController& runs, detection::FrameSourceFactory openSource,
                         RecorderFactory openRecorder)
{
    return [&runs, openSource = std::move(openSource), openRecorder = std::move(openRecorder)](
               const RunTexts& texts, const platform::StopToken& stop) {
        detection::RunWaits waits(stop);
        MultiCascadeRun run(texts, RunParts{runs.liveSettings(), runs.slotStats(), runs.charts(), runs.runLoad()},
                            runs.sink(), openSource, openRecorder, waits);
        run.run();
    };
}

} // namespace nimbrel
