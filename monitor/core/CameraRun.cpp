#include "monitor/core/CameraRun.h"

#include "detection/Detection.h"
#include "detection/DetectionRun.h"
#include "detection/FrameSource.h"
#include "detection/SourceRule.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/MonitorLog.h"
#include "platform/Worker.h"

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

// A camera's work on the frames of its run: its cascade and datagram senders at the start,
// then every frame processed (detected, marked, sent, recorded) and its view handed to the
// window; while no frame comes, the recording switch is still followed.
class CameraWork : public detection::FrameWork {
public:
    CameraWork(CVideo& video, const CameraRecord& first) : m_video(video), m_first(first), m_status(video.viewSink()) {}

private:
    bool beginWork(detection::DetectionRun& run) override
    {
        const detection::CascadeLoad cascade = detection::loadCascade(m_classifier, m_first.cascadePath());
        if (!cascade.loaded())
            return run.end(detection::RunEvent::CascadeDoesNotLoad);
        const CameraRunParts& parts = m_video.runParts();
        if (const auto& targets = m_video.targets()) {
            if (parts.makeSenders)
                m_senders = parts.makeSenders(*targets);
            else
                m_senders = std::make_unique<DatagramSenders>(*targets);
        }
        m_processor = std::make_unique<CameraFrameProcessor>(m_classifier, m_senders.get(), parts.recorders,
                                                             parts.clock, detection::recordingFrameRate(0.0));
        return true;
    }

    // Taken after the frame came (or did not), so that it holds what was set meanwhile.
    void idle(detection::DetectionRun&) override { m_processor->followRecordingFlag(m_video.snapshot()); }

    bool workOn(cv::Mat& frame, detection::DetectionRun& run) override
    {
        const CameraRecord settings = m_video.snapshot();
        const long long dropped = run.droppedBeforeFrame();
        if (dropped > 0)
            qCDebug(monitorLog()) << "camera" << settings.cameraNumber() << "dropped" << dropped
                                  << "frames that came while it detected";
        m_processor->setRecordingFrameRate(detection::recordingFrameRate(run.framesPerSecond()));
        const FrameResult result = m_processor->process(frame, settings, 1 + dropped);
        if (result.status == FrameResult::Status::CascadeFailed)
            return run.end(detection::RunEvent::CascadeDoesNotLoad);
        if (result.status == FrameResult::Status::OpenCvError) {
            qCDebug(monitorLog()) << "camera" << settings.cameraNumber() << "stopped:" << result.message.c_str();
            m_errorLogged = true;
            return run.end(detection::RunEvent::OpenCvError, result.message);
        }
        if (CameraViewSink* views = m_video.viewSink())
            views->presentView(settings.cameraNumber(), m_processor->view());
        m_status.report(settings.cameraNumber(),
                        result.recording == RecordingState::Failed ? PaneStatus::CannotRecord : PaneStatus::Live);
        return true;
    }

    void report(detection::RunEvent event, const std::string&) override
    {
        const int pane = m_video.snapshot().cameraNumber();
        switch (event) {
        case detection::RunEvent::NoSignal:
            m_status.report(pane, PaneStatus::NoSignal);
            return;
        case detection::RunEvent::SourceEnded: // a file has been played to its end
            if (m_processor)
                m_processor->closeRecording();
            m_status.report(pane, PaneStatus::EndOfFile);
            return;
        case detection::RunEvent::CascadeDoesNotLoad:
            m_status.report(pane, PaneStatus::CascadeDoesNotLoad);
            return;
        case detection::RunEvent::OpenCvError:
            // Not its text: an error of the stream may quote the connection string.
            if (!m_errorLogged)
                qCDebug(monitorLog()) << "camera" << pane << "stopped on an exception";
            m_status.report(pane, PaneStatus::OpenCvError);
            return;
        case detection::RunEvent::SourceDoesNotOpen:
        case detection::RunEvent::StillUnreadable:
        case detection::RunEvent::Stopped:
            return;
        }
    }

    // Whatever ended the camera, its recording is closed on the way out.
    void finishWork() override { m_processor.reset(); }

    CVideo& m_video;
    const CameraRecord m_first;
    StatusReporter m_status;
    cv::CascadeClassifier m_classifier;
    std::unique_ptr<DatagramSink> m_senders;
    std::unique_ptr<CameraFrameProcessor> m_processor;
    bool m_errorLogged = false;
};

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
    const CameraRunParts& parts = video.runParts();
    // Every wait of the run is the stop token's, so Stop cuts it short; a new frame and new
    // settings (CVideo::setRecord) end it early.
    std::unique_ptr<detection::RunWaits> waits = parts.waits ? parts.waits(stop) : nullptr;
    if (!waits)
        waits = std::make_unique<detection::RunWaits>(stop);
    detection::RunPolicy policy;
    policy.whenNoFrame = detection::RunPolicy::WhenNoFrame::Reconnect;
    policy.reconnect = parts.feed;

    // Whatever OpenCV or the library throws ends this camera alone.
    CameraWork work(video, first);
    detection::DetectionRun run(work, std::move(policy), parts.openSource, *waits);
    run.run(detection::parseConnectionString(first.connectionString()));
}

} // namespace monitor
