#pragma once
// A stream that accepts connections on 127.0.0.1 and never sends a byte: what a camera that
// hangs looks like to a capture.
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

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
};

} // namespace detection::testing
