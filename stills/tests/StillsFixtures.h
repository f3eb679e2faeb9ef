#pragma once
// Generated videos, fake frame sources and a recording sink for the stills tests.
#include "stills/core/StillExtractor.h"

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace stills::testing {

// An MJPG .avi of `frames` frames, 64 x 48 unless said otherwise, frame k filled with grey
// level 20 k (k from 0). False when OpenCV could not write it.
bool writeGreyLevelVideo(const QString& path, int frames, int width = 64, int height = 48);

// Frames made on demand: frameAt(k) for the k-th access (from 0), an empty image for none.
// `afterAccess` runs after each read or grab with the number of accesses so far.
class FakeFrameSource : public FrameSource {
public:
    explicit FakeFrameSource(std::function<cv::Mat(long long)> frameAt) : m_frameAt(std::move(frameAt)) {}

    bool read(cv::Mat& frame) override;
    bool grab() override;

    std::function<void(long long)> afterAccess;
    long long reads = 0;
    long long grabs = 0;
    long long accesses() const { return reads + grabs; }

private:
    std::function<cv::Mat(long long)> m_frameAt;
};

// Records everything a run reports; safe to use from a worker thread.
class RecordingSink : public ExtractionSink {
public:
    void stillWritten(const cv::Mat& preview, long long count) override;
    void runEnded(const ExtractionOutcome& outcome) override;

    std::vector<long long> counts() const;
    std::vector<ExtractionOutcome> outcomes() const;
    cv::Mat lastPreview() const;

private:
    mutable std::mutex m_mutex;
    std::vector<long long> m_counts;
    std::vector<ExtractionOutcome> m_outcomes;
    cv::Mat m_lastPreview;
};

} // namespace stills::testing
