#pragma once
// Where a camera's frames come from, the Monitor's way. A live source (anything but a regular
// file: a stream, a device) is read on by a reader of its own and the newest frame is taken,
// so the panes, the datagrams and the recordings speak of what the camera sees now, never of
// a queue of old frames. A source that does not open, or a stream that stops delivering, is
// opened again after a pause that grows (1, 2, 4 ... 20 s) until frames come again. A regular
// file is played frame by frame, in order, and not opened again at its end.
#include "detection/BackOff.h"
#include "detection/DetectionRules.h"
#include "detection/FrameSource.h"
#include "platform/Threading.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace detection {
class LatestFrameReader;
}

namespace monitor {

// How long a camera waits for its stream to open and for each frame: a stream that accepts
// the connection and never sends holds Stop and closing no longer than that.
inline constexpr detection::CaptureTimeouts kCameraTimeouts{std::chrono::seconds(10), std::chrono::seconds(5)};

// A wait of a camera's run: up to the duration. Stopped when Stop came; Woken when something
// changed meanwhile (a frame arrived, the settings were replaced).
using CameraWait = std::function<platform::SleepEnd(std::chrono::milliseconds)>;

struct CameraFeedPolicy {
    // The pauses between tries to open the source again.
    detection::BackOff reconnect{std::chrono::seconds(1), std::chrono::seconds(20)};
    // The pauses between failed reads of a live stream; a read that still fails after the
    // longest means the stream has stopped delivering.
    detection::BackOff readRetry{std::chrono::milliseconds(10), std::chrono::milliseconds(1000)};
    // No frame for this long: the pane says "No signal" (and a failed read ends the stream),
    // though the stream is still read.
    std::chrono::milliseconds stallLimit = kCameraTimeouts.read;
};

class CameraFeed {
public:
    enum class Next {
        Frame,     // `frame` holds the frame to work on
        Waiting,   // nothing new yet (a wait was woken early): look at the settings, then ask again
        NoSignal,  // the source does not open or has stopped delivering; it is tried again
        EndOfFile, // a regular file has ended; nothing more will come
        Stopped,   // Stop came during a wait
    };

    struct Waits {
        CameraWait pause;            // before the source is opened again
        CameraWait forFrame;         // for a live stream's next frame
        std::function<void()> wake;  // ends a forFrame wait early; called from the reader's thread
    };

    CameraFeed(detection::Source source, detection::FrameSourceFactory open, CameraFeedPolicy policy, Waits waits);
    // Stops the reader of a live stream and waits for it (at most one read's time-out).
    ~CameraFeed();
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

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

    detection::Source m_source;
    detection::FrameSourceFactory m_open;
    CameraFeedPolicy m_policy;
    Waits m_waits;

    bool m_live = false;
    std::unique_ptr<detection::LatestFrameReader> m_reader; // a live source while open
    std::unique_ptr<detection::FrameSource> m_file;         // a regular file while open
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

} // namespace monitor
