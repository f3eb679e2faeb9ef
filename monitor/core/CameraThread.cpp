#include "monitor/core/CameraThread.h"

#include "detection/DetectionRules.h"
#include "detection/FrameSource.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/MonitorLog.h"
#include "platform/Worker.h"

#include <exception>

namespace monitor {
namespace {

// Tells the window only what changed, so a stream that keeps failing posts "No signal" once.
class StatusReporter {
public:
    explicit StatusReporter(CameraViewSink* sink) : m_sink(sink) {}
    void report(int pane, PaneStatus status)
    {
        if (!m_sink || (m_reported && pane == m_pane && status == m_status))
            return;
        m_reported = true;
        m_pane = pane;
        m_status = status;
        m_sink->presentStatus(pane, status);
    }

private:
    CameraViewSink* m_sink;
    bool m_reported = false;
    int m_pane = -1;
    PaneStatus m_status = PaneStatus::Live;
};

// The run of one camera after its start checks; returns when Stop came or the camera ended.
void runCamera(CVideo& video, const CameraRecord& first, const platform::StopToken& stop, StatusReporter& status)
{
    const CameraRunParts& parts = video.runParts();

    cv::CascadeClassifier classifier;
    const detection::CascadeLoad cascade = detection::loadCascade(classifier, first.cascadePath());
    if (!cascade.loaded()) {
        status.report(first.cameraNumber(), PaneStatus::CascadeDoesNotLoad);
        return;
    }

    std::unique_ptr<DatagramSink> senders;
    if (const auto& targets = video.targets()) {
        if (parts.makeSenders)
            senders = parts.makeSenders(*targets);
        else
            senders = std::make_unique<DatagramSenders>(*targets);
    }
    CameraFrameProcessor processor(classifier, senders.get(), parts.recorders, parts.clock,
                                   detection::recordingFrameRate(0.0));

    // Every wait of the run is the stop token's, so Stop cuts it short; a new frame and new
    // settings (CVideo::setRecord) end it early.
    const CameraWait stopTokenWait = [&stop](std::chrono::milliseconds duration) { return stop.waitFor(duration); };
    detection::LiveWaits waits;
    waits.pause = parts.pause ? parts.pause : stopTokenWait;
    waits.forFrame = stopTokenWait;
    waits.wake = [&stop] { stop.sleeper().wake(); };
    detection::LiveFeed feed(detection::parseConnectionString(first.connectionString()), parts.openSource, parts.feed,
                    std::move(waits));

    cv::Mat frame;
    while (!stop.stopRequested()) {
        const detection::LiveFeed::Next next = feed.next(frame);
        if (next == detection::LiveFeed::Next::Stopped)
            return;
        // Taken after the frame came, so that it holds what was set while the frame was awaited.
        const CameraRecord settings = video.snapshot();
        switch (next) {
        case detection::LiveFeed::Next::Waiting:
            processor.followRecordingFlag(settings);
            continue;
        case detection::LiveFeed::Next::NoSignal:
            // Show it, and keep the recording switch working until frames come again.
            processor.followRecordingFlag(settings);
            status.report(settings.cameraNumber(), PaneStatus::NoSignal);
            continue;
        case detection::LiveFeed::Next::EndOfFile:
            processor.closeRecording();
            status.report(settings.cameraNumber(), PaneStatus::EndOfFile);
            return;
        case detection::LiveFeed::Next::Frame:
        case detection::LiveFeed::Next::Stopped:
            break;
        }

        const long long dropped = feed.droppedBeforeFrame();
        if (dropped > 0)
            qCDebug(monitorLog()) << "camera" << settings.cameraNumber() << "dropped" << dropped
                                  << "frames that came while it detected";
        processor.setRecordingFrameRate(detection::recordingFrameRate(feed.framesPerSecond()));
        const FrameResult result = processor.process(frame, settings, 1 + dropped);
        if (result.status == FrameResult::Status::CascadeFailed) {
            status.report(settings.cameraNumber(), PaneStatus::CascadeDoesNotLoad);
            return;
        }
        if (result.status == FrameResult::Status::OpenCvError) {
            qCDebug(monitorLog()) << "camera" << settings.cameraNumber() << "stopped:" << result.message.c_str();
            status.report(settings.cameraNumber(), PaneStatus::OpenCvError);
            return;
        }
        if (CameraViewSink* views = video.viewSink())
            views->presentView(settings.cameraNumber(), processor.view());
        status.report(settings.cameraNumber(),
                      result.recording == RecordingState::Failed ? PaneStatus::CannotRecord : PaneStatus::Live);
    }
}

} // namespace

QString paneStatusText(PaneStatus status)
{
    switch (status) {
    case PaneStatus::NoSignal:
        return QStringLiteral("No signal");
    case PaneStatus::EndOfFile:
        return QStringLiteral("End of file");
    case PaneStatus::CannotRecord:
        return QStringLiteral("Cannot record");
    case PaneStatus::CascadeDoesNotLoad:
        return QStringLiteral("Cascade does not load");
    case PaneStatus::OpenCvError:
        return QStringLiteral("Stopped: OpenCV error");
    case PaneStatus::Live:
        break;
    }
    return {};
}

void CameraThreadProc(CVideo& video, const platform::StopToken& stop)
{
    const CameraRecord first = video.snapshot();
    if (first.cascadePath().isEmpty() || first.connectionString().isEmpty())
        return;
    StatusReporter status(video.viewSink());
    // Whatever OpenCV or the library throws ends this camera alone; everything the run made
    // (the recording above all) is closed on the way out.
    try {
        runCamera(video, first, stop, status);
    } catch (const std::exception&) {
        // Not its text: an error of the stream may quote the connection string.
        qCDebug(monitorLog()) << "camera" << first.cameraNumber() << "stopped on an exception";
        status.report(video.snapshot().cameraNumber(), PaneStatus::OpenCvError);
    }
}

} // namespace monitor
