/*
 * Records what an extraction run reports under one mutex; readers get copies, and each
 * stillWritten wakes any waitForStills caller.
 */
#include "stills/tests/StillsFixtures.h"

namespace stills::testing {

void RecordingSink::stillWritten(const cv::Mat& preview, long long count)
{
    {
        std::lock_guard lock(m_mutex);
        m_counts.push_back(count);
        preview.copyTo(m_lastPreview);
    }
    // The notify comes after the lock is released; the wait's predicate rechecks the count before
    // returning.
    m_changed.notify_all();
}

bool RecordingSink::waitForStills(std::size_t stills, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_counts.size() >= stills; });
}

void RecordingSink::runEnded(const ExtractionOutcome& outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcomes.push_back(outcome);
}

std::vector<long long> RecordingSink::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

std::vector<ExtractionOutcome> RecordingSink::outcomes() const
{
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

cv::Mat RecordingSink::lastPreview() const
{
    std::lock_guard lock(m_mutex);
    // A clone, so the caller's matrix never shares pixels with the next preview copied in.
    return m_lastPreview.clone();
}

} // namespace stills::testing
