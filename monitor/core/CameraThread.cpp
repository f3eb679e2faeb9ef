#include "monitor/core/CameraThread.h"

#include "detection/DetectionRules.h"
#include "detection/FrameSource.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/MonitorLog.h"
#include "platform/Worker.h"

#include <algorithm>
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
    const CameraWait wait = parts.wait ? parts.wait : CameraWait([&stop](std::chrono::milliseconds duration) {
        return stop.sleepFor(duration);
    });

    std::unique_ptr<detection::FrameSource> source = parts.openSource ? parts.openSource(first.connectionString()) : nullptr;

    cv::CascadeClassifier classifier;
    const detection::CascadeLoad cascade = detection::loadCascade(classifier, first.cascadePath());
    if (!cascade.loaded()) {
        status.report(first.cameraNumber(), PaneStatus::CascadeDoesNotLoad);
        return;
    }
    const int frameRate = detection::recordingFrameRate(source ? source->framesPerSecond() : 0.0);

    std::unique_ptr<DatagramSink> senders;
    if (const auto& targets = video.targets()) {
        if (parts.makeSenders)
            senders = parts.makeSenders(*targets);
        else
            senders = std::make_unique<DatagramSenders>(*targets);
    }
    CameraFrameProcessor processor(classifier, senders.get(), parts.recorders, parts.clock, frameRate);

    cv::Mat frame;
    std::chrono::milliseconds backOff = kFirstBackOff;
    while (!stop.stopRequested()) {
        const CameraRecord settings = video.snapshot();
        const bool haveFrame = source && source->opened() && source->read(frame) && !frame.empty();
        if (!haveFrame) {
            // A dropped stream: show it, keep the recording switch working, and try again
            // after a pause that grows, rather than spin or end.
            processor.followRecordingFlag(settings);
            status.report(settings.cameraNumber(), PaneStatus::NoSignal);
            if (!wait(backOff))
                break;
            backOff = std::min(backOff * 2, kLongestBackOff);
            continue;
        }
        backOff = kFirstBackOff;

        const FrameResult result = processor.process(frame, settings);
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

std::unique_ptr<detection::FrameSource> openCameraSource(const QString& connectionString, int openTimeoutMs,
                                                         int readTimeoutMs)
{
    const detection::CaptureTimeouts timeouts{std::chrono::milliseconds(openTimeoutMs),
                                              std::chrono::milliseconds(readTimeoutMs)};
    return std::make_unique<detection::CaptureFrameSource>(detection::parseConnectionString(connectionString), timeouts);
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
