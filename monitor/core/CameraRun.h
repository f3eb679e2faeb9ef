#pragma once
// A camera's run: loads the camera's cascade, takes its frames from the camera's feed (the
// newest of a live stream, which is opened again when it drops; every frame of a file) and
// runs the frame processor on each until Stop, handing each view to the window without
// waiting. It runs on its camera's worker (CVideo).
#include "detection/FrameSource.h"
#include "detection/LiveFeed.h"
#include "detection/RunWaits.h"
#include "monitor/core/CameraFrameProcessor.h"
#include "monitor/core/DatagramTargets.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class StopToken;
}

namespace monitor {

// How long a camera waits for its stream to open and for each frame: a stream that accepts
// the connection and never sends holds Stop and closing no longer than that.
inline constexpr detection::CaptureTimeouts kCameraTimeouts{std::chrono::seconds(10), std::chrono::seconds(5)};

// A camera's reconnecting: the pane says "No signal" once no frame came for the read time-out.
inline detection::ReconnectPolicy cameraReconnectPolicy()
{
    detection::ReconnectPolicy policy;
    policy.stallLimit = kCameraTimeouts.read;
    return policy;
}

class CVideo;
class DatagramSink;

// What a pane shows over its picture; Live shows nothing.
enum class PaneStatus {
    Live,
    NoSignal,           // the stream does not open or delivers nothing; it is tried again
    EndOfFile,          // a file has been played to its end; the camera has ended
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

// The replaceable parts of a camera's run (tests put fakes in them).
struct CameraRunParts {
    // Opens the connection string, parsed as a name or address (never a camera index).
    detection::FrameSourceFactory openSource = detection::captureFrameSources(kCameraTimeouts);
    RecorderFactory recorders = openRecording;
    Clock clock = [] { return QDateTime::currentDateTime(); };
    detection::ReconnectPolicy feed = cameraReconnectPolicy();
    // Makes the run's waits on the worker's stop token. Empty: the stop token's own waits.
    detection::RunWaitsFactory waits;
    // Empty: the real senders to the targets.
    std::function<std::unique_ptr<DatagramSink>(const DatagramTargets&)> makeSenders;
};

// One camera's run, on its CVideo's worker until `stop` (the worker owns the thread; the name is
// the one the camera's run has always had). Ends at once when the record has no
// cascade or no connection string, and at the end of a file. Catches every error: one
// camera's failure ends only that camera.
void CameraThreadProc(CVideo& video, const platform::StopToken& stop);

} // namespace monitor
