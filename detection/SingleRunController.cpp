#include "detection/SingleRunController.h"

namespace detection {

SingleRunController::SingleRunController(std::atomic<bool>& running) : m_running(running) {}

SingleRunController::~SingleRunController() { shutdown(); }

bool SingleRunController::finishLast()
{
    if (m_starting || m_shutDown)
        return false;
    if (m_worker.idle())
        return true;
    m_starting = true;
    m_cancelled = false;
    // A stopped run may still be in its frame: the flag stays clear until it has ended, and is
    // set again only for the next one.
    m_running = false;
    m_worker.stopAndJoin();
    m_starting = false;
    return !m_shutDown && !m_cancelled;
}

bool SingleRunController::start(platform::Worker::Work work, platform::Worker::Finished finished)
{
    if (!finishLast())
        return false;
    m_running = true;
    const bool started = m_worker.start(std::move(work), std::move(finished));
    if (!started)
        m_running = false;
    return started;
}

void SingleRunController::stop()
{
    if (m_starting)
        m_cancelled = true; // the Start waiting for the last run starts nothing
    m_running = false;
    m_worker.requestStop();
}

void SingleRunController::shutdown()
{
    m_shutDown = true;
    m_running = false;
    m_worker.close();
}

} // namespace detection
