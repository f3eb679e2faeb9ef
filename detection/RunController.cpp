#include "detection/RunController.h"

namespace detection {

RunWait waitsOf(const platform::StopToken& stop)
{
    return [stop](std::chrono::milliseconds duration) { return stop.sleepFor(duration); };
}

StopRequested stopQuestionOf(const platform::StopToken& stop)
{
    return [stop] { return stop.stopRequested(); };
}

RunController::RunController(std::atomic<bool>& running) : m_running(running) {}

RunController::~RunController() { shutdown(); }

bool RunController::finishLast()
{
    if (m_starting || m_shutDown)
        return false;
    if (m_worker.idle())
        return true;
    m_starting = true;
    m_cancelled = false;
    // A stopped run may still be in its frame: it must see the flag clear, and end, before the
    // flag is set again for the next one.
    m_running = false;
    m_worker.stopAndJoin();
    m_starting = false;
    return !m_shutDown && !m_cancelled;
}

bool RunController::start(platform::Worker::Work work, platform::Worker::Finished finished)
{
    if (!finishLast())
        return false;
    m_running = true;
    const bool started = m_worker.start(std::move(work), std::move(finished));
    if (!started)
        m_running = false;
    return started;
}

void RunController::stop()
{
    if (m_starting)
        m_cancelled = true; // the Start waiting for the last run starts nothing
    m_running = false;
    m_worker.requestStop();
}

void RunController::shutdown()
{
    m_shutDown = true;
    m_running = false;
    m_worker.close();
}

} // namespace detection
