#pragma once
// A run's frames when the source may drop and come back (the Monitor's cameras). A live
// source (anything but a regular file: a stream, a device) is read on by a reader of its own
// and the newest frame is taken, so whatever the run shows, sends or records speaks of what
// the camera sees now, never of a queue of old frames. A source that does not open, or a
// stream that stops delivering, is opened again after a pause that grows (1, 2, 4 ... 20 s)
// until frames come again. A regular file is played frame by frame, in order, and not opened
// again at its end. It waits with its run's waits: the pauses before an opening and the waits
// for a frame are Stop's to cut short, and a frame that comes (or new settings) wakes them.
#include "detection/BackOff.h"
#include "detection/FrameSource.h"
#include "detection/RunWaits.h"
#include "detection/SourceRule.h"
#include "platform/Threading.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace detection {

class LatestFrameReader;

struct ReconnectPolicy {
    // The pauses between tries to open the source again.
    BackOff reconnect{std::chrono::seconds(1), std::chrono::seconds(20)};
    // The pauses between failed reads of a live stream; a read that still fails after the
    // longest means the stream has stopped delivering.
    BackOff readRetry{std::chrono::milliseconds(10), std::chrono::milliseconds(1000)};
    // No frame for this long: "No signal" (and a failed read ends the stream), though the
    // stream is still read. The capture's own read time-out, normally.
    std::chrono::milliseconds stallLimit = kCaptureTimeouts.read;
};

class LiveFeed {
public:
    enum class Next {
        Frame,     // `frame` holds the frame to work on
        Waiting,   // nothing new yet (a wait was woken early): look at the settings, then ask again
        NoSignal,  // the source does not open or has stopped delivering; it is tried again
        EndOfFile, // a regular file has ended; nothing more will come
        Stopped,   // Stop came during a wait
    };

    // `waits` outlives the feed; the reader of a live stream wakes it from its own thread.
    LiveFeed(Source source, FrameSourceFactory open, ReconnectPolicy policy, RunWaits& waits);
    // Stops the reader of a live stream and waits for it (at most one read's time-out).
    ~LiveFeed();
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    Next next(cv::Mat& frame);

    // Whether the source, at its last opening, was live (read for its newest frame).
    bool live() const { return m_live; }
    // The frame rate the source reported at its last opening; 0 when it never opened.
    double framesPerSecond() const { return m_framesPerSecond; }
    // The stream's frames read and dropped unseen before the frame just given.
    long long droppedBeforeFrame() const { return m_droppedBeforeFrame; }

private:
    using Clock = std::chrono::steady_clock;
    bool open();
    void scheduleReopen();

    Source m_source;
    FrameSourceFactory m_open;
    ReconnectPolicy m_policy;
    RunWaits& m_waits;

    bool m_live = false;
    std::unique_ptr<LatestFrameReader> m_reader; // a live source while open
    std::unique_ptr<FrameSource> m_file;         // a regular file while open
    bool m_ended = false;

    // The pause before the next opening: its length while no part of it was waited, and
    // its end once a wait was woken early.
    std::optional<std::chrono::milliseconds> m_pause;
    Clock::time_point m_pauseEnd;
    bool m_pauseStarted = false;

    Clock::time_point m_waitingSince; // the last frame, the opening or the last "No signal"
    double m_framesPerSecond = 0.0;
    long long m_droppedBeforeFrame = 0;
};

} // namespace detection
