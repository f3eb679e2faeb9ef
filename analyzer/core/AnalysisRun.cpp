#include "analyzer/core/AnalysisRun.h"

#include <opencv2/imgproc.hpp>

namespace oskarda {

QString failureText(RunFailure failure)
{
    switch (failure) {
    case RunFailure::CascadeDoesNotLoad:
        return QStringLiteral("No can do! Cascade does not load.");
    case RunFailure::StillUnreadable:
        return QStringLiteral("No can do! Still image cannot be read.");
    case RunFailure::OpenCvError:
        break;
    }
    return QStringLiteral("No can do! Analyzer stopped on an OpenCV error.");
}

QString sourceDoesNotOpenText() { return QStringLiteral("No can do! Source does not open."); }

AnalysisRun::AnalysisRun(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource, RunWait wait)
    : m_state(state), m_sink(sink), m_openSource(std::move(openSource)), m_wait(std::move(wait))
{
    m_small.view = View::Small;
    m_small.size = {320, 240};
    m_small.layout = detection::CaptionLayout::Small;
    m_large.view = View::Large;
    m_large.size = {640, 480};
    m_large.layout = detection::CaptionLayout::Large;
}

AnalysisRun::~AnalysisRun() { finish(); }

bool AnalysisRun::fail(RunFailure failure, const std::string& message)
{
    m_sink.runFailed(failure, QString::fromStdString(message));
    m_ended = true;
    return false;
}

bool AnalysisRun::start()
{
    // The texts are taken once: captions and recordings name the cascade that is running,
    // whatever the combo box says later.
    m_cascadePath = m_state.cascade();
    m_source = detection::parseSource(m_state.source());

    // A stream may take up to its open time-out; Stop meanwhile ends the run as the open returns.
    m_feed = std::make_unique<detection::FrameFeed>(m_source, m_openSource);
    if (!m_state.running.load()) {
        m_ended = true;
        return false;
    }
    m_recordingFps = detection::recordingFrameRate(m_feed->framesPerSecond());

    // Missing, empty and unparsable cascades alike leave the classifier empty; a run that
    // detects in no view goes on without one.
    m_cascadeLoad = detection::loadCascade(m_classifier, m_cascadePath);

    // A still is read from its file even when the capture refuses it.
    if (m_feed->nothingWillCome())
        m_sink.sourceDidNotOpen();
    return true;
}

bool AnalysisRun::step()
{
    if (m_ended || !m_feed)
        return false;

    // 1. The frame: the still once, then the source.
    std::string message;
    const detection::FrameFeed::Result fed = m_feed->next(m_frame, message);
    if (fed == detection::FrameFeed::Result::StillUnreadable)
        return fail(RunFailure::StillUnreadable, message);
    if (fed == detection::FrameFeed::Result::NoFrame) {
        // Back off instead of spinning; Stop cuts the wait short and ends the run.
        if (!m_state.running.load() || !m_wait(kReadBackOff) || !m_state.running.load()) {
            m_ended = true;
            return false;
        }
        return true;
    }

    // 2-6. The views, with the running flag looked at between them.
    for (ViewWork* work : {&m_small, &m_large}) {
        if (!m_state.running.load()) {
            m_ended = true;
            return false;
        }
        if (m_state.switches(work->view).video.load() && !processView(*work, m_frame))
            return false;
    }
    if (!m_state.running.load()) {
        m_ended = true;
        return false;
    }
    return true;
}

bool AnalysisRun::processView(ViewWork& work, const cv::Mat& frame)
{
    const ViewSwitches& switches = m_state.switches(work.view);
    if (const detection::Outcome made = detection::makeView(frame, work.size, work.images); !made)
        return fail(RunFailure::OpenCvError, made.message);
    cv::Mat& image = work.images.image;

    const std::string caption =
        detection::captionText(m_cascadePath, m_state.scaleFactor.load(), m_state.minNeighbours.load());
    if (const detection::Outcome drawn = detection::drawCaption(image, caption, work.layout); !drawn)
        return fail(RunFailure::OpenCvError, drawn.message);

    if (switches.detection.load()) {
        const detection::Outcome found = detection::detectObjects(
            m_classifier, work.images.grey, m_state.scaleFactor.load(), m_state.minNeighbours.load(), m_detections);
        if (found.status == detection::Outcome::Status::EmptyCascade)
            return fail(RunFailure::CascadeDoesNotLoad,
                        m_cascadeLoad.message.empty() ? found.message : m_cascadeLoad.message);
        if (!found)
            return fail(RunFailure::OpenCvError, found.message);
        m_sink.detectionsFound(work.view, m_detections);
        for (std::size_t i = 0; i < m_detections.size(); ++i) {
            const detection::Outcome marked = detection::drawDetectionMarks(
                image, m_detections.rectangles[i], m_detections.levelWeights[i],
                detection::rectangleColour(m_state.white.load()), detection::DotStyle::Inside);
            if (!marked)
                return fail(RunFailure::OpenCvError, marked.message);
        }
    }

    if (work.recording) {
        try {
            cv::cvtColor(image, work.forRecording, cv::COLOR_BGRA2BGR);
        } catch (const cv::Exception& e) {
            return fail(RunFailure::OpenCvError, e.what());
        }
        if (!work.recording->write(work.forRecording))
            return fail(RunFailure::OpenCvError, "the recording could not be written");
    }
    followRecordingSwitch(work);

    m_sink.showView(work.view, image);
    return true;
}

void AnalysisRun::followRecordingSwitch(ViewWork& work)
{
    const bool wanted = m_state.switches(work.view).recording.load();
    if (!wanted) {
        work.recordingRefused = false;
        if (work.recording) {
            const QString path = work.recording->path();
            work.recording.reset();
            m_sink.recordingClosed(work.view, path);
        }
        return;
    }
    if (work.recording || work.recordingRefused)
        return;
    // The folder is read when the recording opens; it receives frames from the next frame on.
    const QString folder = m_state.recordFolder();
    work.recording = CreateRecorder(folder, m_cascadePath, work.size, m_recordingFps);
    if (work.recording) {
        m_sink.recordingOpened(work.view, work.recording->path());
    } else {
        work.recordingRefused = true;
        m_sink.recordingFailed(work.view, folder);
    }
}

void AnalysisRun::finish()
{
    m_ended = true;
    for (ViewWork* work : {&m_small, &m_large}) {
        if (work->recording) {
            const QString path = work->recording->path();
            work->recording.reset();
            m_sink.recordingClosed(work->view, path);
        }
    }
    m_feed.reset();
}

void AnalysisRun::run()
{
    if (start()) {
        while (step()) {
        }
    }
    finish();
}

} // namespace oskarda
