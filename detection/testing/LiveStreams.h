#pragma once
// Live sources for tests, through the frame source factory: a stream that sends numbered
// frames at a fixed rate and buffers what nobody reads, and a camera that drops out and
// comes back.
#include "detection/FrameSource.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace detection::testing {

// A frame that carries the number k (0 <= k < 65536) in its picture: sixteen black or white
// bars between a white and a black marker bar, across the whole frame, so that it survives
// scaling down to a view.
cv::Mat stampedFrame(long long k, cv::Size size = cv::Size(320, 240));
// The number a stamped frame carries (also when scaled, in 1, 3 or 4 channels); -1 for a
// picture that is not a stamped frame.
long long stampOf(const cv::Mat& image);

// A stream that sends frame k at start + k x period. A read gives the oldest frame not read
// yet, waiting until it is sent: a reader slower than the stream gets frames ever further in
// the past, as from a real stream's buffers. Every source the factory makes shares the start.
struct PacedStream {
    using Clock = std::chrono::steady_clock;

    explicit PacedStream(std::chrono::milliseconds period, cv::Size size = cv::Size(320, 240));

    FrameSourceFactory factory() const;
    Clock::time_point sentAt(long long k) const { return start + period * k; }

    std::chrono::milliseconds period;
    cv::Size size;
    Clock::time_point start;
    // Frames read so far from every source made, from any thread.
    std::shared_ptr<std::atomic<long long>> reads = std::make_shared<std::atomic<long long>>(0);
    // The number of the newest frame read so far (-1: none yet).
    std::shared_ptr<std::atomic<long long>> newestRead = std::make_shared<std::atomic<long long>>(-1);
};

// A camera that drops out and comes back: the n-th source the factory makes (from 0) does
// what `openings[n]` says, the last entry for every later one. It gives a frame every
// `period`, stamped with its number over all sources; a failed read comes at once.
struct FlakyCamera {
    struct Opening {
        bool opens = true;
        long long frames = -1; // frames it gives before every further read fails; -1: endless
    };
    std::vector<Opening> openings;
    std::chrono::milliseconds period{5};

    FrameSourceFactory factory() const;

    // Sources made so far (opened or not), and frames given by all of them.
    std::shared_ptr<std::atomic<int>> made = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<long long>> delivered = std::make_shared<std::atomic<long long>>(0);
    // Reads of the sources that opened, failed ones too.
    std::shared_ptr<std::atomic<long long>> reads = std::make_shared<std::atomic<long long>>(0);
};

} // namespace detection::testing
