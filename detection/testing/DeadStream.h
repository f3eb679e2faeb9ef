#pragma once
// A stream that accepts connections on 127.0.0.1 and never sends a byte: what a camera that
// hangs looks like to a capture.
#include "detection/FrameSource.h"

#include <QString>

#include <chrono>

namespace detection::testing {

class DeadStream {
public:
    DeadStream();
    ~DeadStream();
    DeadStream(const DeadStream&) = delete;
    DeadStream& operator=(const DeadStream&) = delete;

    bool listening() const { return m_listener >= 0; }
    // "http://127.0.0.1:<port>/clip.avi"
    QString url() const;
    // Waits until a client has connected (it is then inside its open); false after `limit`.
    bool waitForClient(std::chrono::milliseconds limit);

    // Starts OpenCV's capture back ends once (GStreamer's start-up alone can take seconds on a
    // busy machine), so that a timed open measures the stream and not the start-up.
    static void warmUpCaptureBackEnds();

    // How long an open of this stream may take: the open's and the first read's time-outs and
    // a second of margin, stretched by the tests' time scale. FFmpeg without the time-outs
    // waits 30 s; a URL is asked of FFmpeg alone, so no other back end adds its own probing.
    static std::chrono::milliseconds openLimit(const CaptureTimeouts& timeouts);

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
};

} // namespace detection::testing
