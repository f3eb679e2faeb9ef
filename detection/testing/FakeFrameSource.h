#pragma once
// A frame source for tests: frames made on demand, never a camera or a file.
#include "detection/FrameSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace detection::testing {

class FakeFrameSource : public FrameSource {
public:
    // The frame for the k-th access (read or grab, from 0); an empty image for none.
    using FrameAt = std::function<cv::Mat(long long access)>;

    explicit FakeFrameSource(FrameAt frameAt, double framesPerSecond = 25.0, bool opened = true);

    // The frames in order, then none.
    static FrameAt inOrder(std::vector<cv::Mat> frames);

    bool opened() const override { return m_opened; }
    // A source that did not open gives nothing, but the access still counts.
    bool read(cv::Mat& frame) override;
    bool grab() override;
    double framesPerSecond() override { return m_framesPerSecond; }

    // Runs after each read or grab with the number of accesses so far (on the reading thread).
    std::function<void(long long accesses)> afterAccess;
    std::atomic<long long> reads{0};
    std::atomic<long long> grabs{0};
    long long accesses() const { return reads + grabs; }

private:
    FrameAt m_frameAt;
    double m_framesPerSecond;
    bool m_opened;
};

// Sources of these frames (a new one at every opening, each from its first access).
FrameSourceFactory sourcesOf(FakeFrameSource::FrameAt frameAt, double framesPerSecond = 25.0, bool opened = true);
// Sources that `make` makes, whatever the source names: a test that keeps a hand on each.
FrameSourceFactory sourcesMadeBy(std::function<std::unique_ptr<FakeFrameSource>()> make);

// A factory of sources that never end: the drawn face moving back and forth. Every read or
// grab of every source it made counts in `reads`, from any thread.
struct EndlessFaces {
    std::shared_ptr<std::atomic<long long>> reads = std::make_shared<std::atomic<long long>>(0);
    FrameSourceFactory factory() const;
};

// A factory of sources that never open (a camera that is not there): every read gives nothing
// and counts in `reads`, from any thread, so a test can wait for a run to have retried.
struct UnopenedSources {
    std::shared_ptr<std::atomic<long long>> reads = std::make_shared<std::atomic<long long>>(0);
    FrameSourceFactory factory() const;
};

} // namespace detection::testing
