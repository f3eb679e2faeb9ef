#pragma once
// A camera's worker: opens the camera's stream, loads its cascade, and runs the frame
// processor on every frame until Stop, handing each view to the window without waiting.
#include "detection/FrameSource.h"
#include "monitor/core/CameraFrameProcessor.h"
#include "monitor/core/DatagramTargets.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {
class StopToken;
}

namespace monitor {

class CVideo;
class DatagramSink;

// What a pane shows over its picture; Live shows nothing.
enum class PaneStatus {
    Live,
    NoSignal,           // the stream did not open, or its reads fail
    CannotRecord,       // the recording did not open (until the flag goes off)
    CascadeDoesNotLoad, // the camera has ended
    OpenCvError,        // the camera has ended
};
QString paneStatusText(PaneStatus status);

// Where a camera's views and statuses go: the window's hand-over. Called on the worker's
// thread; never waits for the window. `pane` is the camera number of the frame's record.
class CameraViewSink {
public:
    virtual ~CameraViewSink() = default;
    virtual void presentView(int pane, const cv::Mat& bgraView) = 0;
    virtual void presentStatus(int pane, PaneStatus status) = 0;
};

// The time-outs of a camera's stream: open 10 s, each read 5 s, so a dead stream holds Stop
// no longer than that.
inline constexpr int kOpenTimeoutMs = 10000;
inline constexpr int kReadTimeoutMs = 5000;

// Opens a connection string: always a name or address for the capture (never a camera
// index), every "\" turned into "/", with the time-outs.
using CameraSourceFactory = std::function<std::unique_ptr<detection::FrameSource>(const QString& connectionString)>;
std::unique_ptr<detection::FrameSource> openCameraSource(const QString& connectionString, int openTimeoutMs,
                                                         int readTimeoutMs);

// The pause after a failed read: 10 ms, doubled after each further failure up to 1 s.
inline constexpr std::chrono::milliseconds kFirstBackOff{10};
inline constexpr std::chrono::milliseconds kLongestBackOff{1000};
// A wait that Stop cuts short: false when stopped.
using CameraWait = std::function<bool(std::chrono::milliseconds)>;

// The replaceable parts of a camera's run (tests put fakes in them).
struct CameraRunParts {
    CameraSourceFactory openSource;
    RecorderFactory recorders = openRecording;
    Clock clock = [] { return QDateTime::currentDateTime(); };
    // Empty: the stop token's own wait.
    CameraWait wait;
    // Empty: the real senders to the targets.
    std::function<std::unique_ptr<DatagramSink>(const DatagramTargets&)> makeSenders;
};

// The worker of one camera (the thread body). Ends at once when the record has no cascade or
// no connection string. Catches every error: one camera's failure ends only that camera.
void CameraThreadProc(CVideo& video, const platform::StopToken& stop);

} // namespace monitor
