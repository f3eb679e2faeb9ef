#pragma once
// A frame source for tests: frames made on demand, never a camera or a file.
#include "detection/FrameSource.h"

#include <atomic>
#include <chrono>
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

// Sources whose opening is held until the test lets it go: a run inside the open of a stream
// that accepts and never sends, for as long as the test needs it there, on a machine of any
// speed. Let go, an opening gives a source that did not open (as such an open ends at its
// time-out). An opening not let go within the tests' scaled wait ends so too, and says so in
// heldTooLong(), so a test that never lets go fails instead of hanging.
class HeldOpenings {
public:
    HeldOpenings();
    // Lets every opening go: no run stays held by a test that ended early.
    ~HeldOpenings();
    HeldOpenings(const HeldOpenings&) = delete;
    HeldOpenings& operator=(const HeldOpenings&) = delete;

    FrameSourceFactory factory() const;
    // Openings that wait now.
    int held() const;
    // Waits (without letting events flow) until `count` openings are held; false after the
    // tests' scaled wait.
    bool waitUntilHeld(int count = 1) const;
    // Every opening, waiting now or to come, goes on.
    void letGo();
    // An opening ended by the safety limit, not by letGo().
    bool heldTooLong() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace detection::testing
