/*
 * Test waits that take no time. Each pause is added, under the log's lock, to a log shared with
 * every waits object that onEachWorker makes. The pause count and the Stop flag belong to each
 * object alone. A frame wait goes to the base class, with Stop checked before and after.
 */
#include "detection/testing/RunDriving.h"

namespace detection::testing {

RecordingWaits::RecordingWaits() : RecordingWaits(platform::StopToken{}) {}

RecordingWaits::RecordingWaits(platform::StopToken stop) : RecordingWaits(std::move(stop), std::make_shared<Log>()) {}

RecordingWaits::RecordingWaits(platform::StopToken stop, std::shared_ptr<Log> log)
    : RunWaits(std::move(stop)), m_log(std::move(log))
{
}

void RecordingWaits::requestStop()
{
    // Set before wake(), so that the woken frame wait already sees Stop when it checks
    // stopRequested().
    m_stopped = true;
    wake(); // a frame wait under way ends, and sees the Stop
}

std::vector<std::chrono::milliseconds> RecordingWaits::pauses() const
{
    std::lock_guard guard(m_log->lock);
    return m_log->pauses;
}

RunWaitsFactory RecordingWaits::onEachWorker() const
{
    // Only the log is shared, so stopAt counts the pauses of each worker apart.
    return [log = m_log](const platform::StopToken& stop) -> std::unique_ptr<RunWaits> {
        return std::unique_ptr<RecordingWaits>(new RecordingWaits(stop, log));
    };
}

bool RecordingWaits::stopRequested() const { return m_stopped || RunWaits::stopRequested(); }

platform::SleepEnd RecordingWaits::pause(std::chrono::milliseconds duration)
{
    {
        std::lock_guard guard(m_log->lock);
        m_log->pauses.push_back(duration);
    }
    ++m_pausesHere;
    if (duringPause)
        duringPause(duration);
    // With stopAt 2, the first pause returns Elapsed and the second Stopped. Every later one also
    // returns Stopped, because m_stopped stays set.
    if (stopAt != 0 && m_pausesHere >= stopAt)
        requestStop();
    return stopRequested() ? platform::SleepEnd::Stopped : platform::SleepEnd::Elapsed;
}

platform::SleepEnd RecordingWaits::waitForFrame(std::chrono::milliseconds duration)
{
    if (stopRequested())
        return platform::SleepEnd::Stopped;
    // A Stop that comes during this wait turns whatever end it had into Stopped.
    const platform::SleepEnd end = RunWaits::waitForFrame(duration);
    return stopRequested() ? platform::SleepEnd::Stopped : end;
}

} // namespace detection::testing
