#pragma once
// A recording sink for the stills tests.
#include "stills/core/StillExtractor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace stills::testing {

// Records everything a run reports; safe to use from a worker thread.
class RecordingSink : public ExtractionSink {
public:
    void stillWritten(const cv::Mat& preview, long long count) override;
    void runEnded(const ExtractionOutcome& outcome) override;

    std::vector<long long> counts() const;
    // Waits until at least `stills` stills were reported; false when `limit` passed first.
    bool waitForStills(std::size_t stills, std::chrono::milliseconds limit) const;
    std::vector<ExtractionOutcome> outcomes() const;
    cv::Mat lastPreview() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<long long> m_counts;
    std::vector<ExtractionOutcome> m_outcomes;
    cv::Mat m_lastPreview;
};

} // namespace stills::testing
