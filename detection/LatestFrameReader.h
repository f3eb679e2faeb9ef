#pragma once
// The newest frame of a live source. A stream or a camera sends frames at its own pace; a
// run that detects more slowly than that and reads one frame per detection takes frames from
// the source's buffers (the socket's, the decoder's) ever further in the past. The reader
// keeps reading on a worker of its own and keeps only the newest frame, so whoever takes a
// frame gets the newest one; the frames it replaced before anyone took them are counted.
//
// OpenCV's captures cannot say whether a frame is queued: grab() blocks on the stream when
// none is. So the dropping needs a thread that may block, and that thread must own the
// capture alone (a capture is not to be shared between threads).
#include "detection/BackOff.h"
#include "detection/FrameSource.h"
#include "detection/SourceRule.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace detection {

// Whether a source is live: anything but a regular file (a URL, a camera index, a device,
// or a path that is not there yet, as a camera that is not plugged in). A regular file is
// played frame by frame, in order.
bool isLiveSource(const Source& source);

class LatestFrameReader {
public:
    struct Options {
        // The pauses between failed reads. A read that fails after the longest pause means
        // the source has stopped delivering, and so does a failed read when no frame came
        // for `stallLimit` (a read that timed out).
        BackOff readRetry{std::chrono::milliseconds(10), std::chrono::milliseconds(1000)};
        std::chrono::milliseconds stallLimit{std::chrono::seconds(10)};
        // Called on the reader's thread after each new frame and once when reading has
        // ended, so that a taker waiting elsewhere can wake up. May be empty.
        std::function<void()> onChange;
    };

    enum class Take {
        Frame,  // `frame` holds the newest frame, one not taken before
        NotYet, // no frame came since the last one taken
        Ended,  // the source has stopped delivering; no frame will come from this reader
    };

    // Starts reading at once. A null source ends at once.
    LatestFrameReader(std::unique_ptr<FrameSource> source, Options options);
    // Stops the reader and waits for it: at most one read of the source (its read time-out).
    ~LatestFrameReader();
    LatestFrameReader(const LatestFrameReader&) = delete;
    LatestFrameReader& operator=(const LatestFrameReader&) = delete;

    // Never waits. The frame taken is the caller's alone: the reader never writes into it.
    // `droppedBefore`, when given, receives how many frames were dropped since the last take.
    Take take(cv::Mat& frame, long long* droppedBefore = nullptr);

    // Frames read so far, and those replaced by a newer one before they were taken.
    long long framesRead() const;
    long long framesDropped() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace detection
