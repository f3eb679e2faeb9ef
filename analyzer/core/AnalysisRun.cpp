/*
 * Does Oskarda's work on each frame on top of ProgramRun. beginWork fixes the recording rate and
 * loads the cascade, and workOn passes each frame through the small view and then the large one.
 * processView scales and captions the frame, detects and marks when asked, writes any open
 * recording, follows the recording switch and hands the view to the sink. Failures go through
 * fail, which ends the run through m_run. report passes run events on to the sink, and finishWork
 * closes what is still recording.
 */
#include "analyzer/core/AnalysisRun.h"

#include <opencv2/imgproc.hpp>

namespace oskarda {

// Failure texts carry the program name "Analyzer"; the not-open notice passes no name.
QString failureText(RunFailure failure) { return detection::runEventText(failure, QStringLiteral("Analyzer")); }

QString sourceDoesNotOpenText() { return detection::runEventText(detection::RunEvent::SourceDoesNotOpen, {}); }

// A frame read after Stop is not shown: the stop question is asked once the read is back,
// between the views and after them.
static detection::RunPolicy analysisPolicy()
{
    detection::RunPolicy policy;
    // With this off, a Stop between frames still lets the next read happen; workOn's first
    // stillRunning check then drops that frame unshown, so a run stopped after one step has read
    // twice and shown once.
    policy.stopBeforeRead = false;
    return policy;
}

AnalysisRun::AnalysisRun(RunTexts texts, RunState& state, RunSink& sink, detection::FrameSourceFactory openSource,
                         detection::RunWaits& waits)
    : ProgramRun(analysisPolicy(), std::move(openSource), waits),
      m_texts(std::move(texts)),
      m_state(state),
      m_sink(sink)
{
    // These sizes are the ones RunSink::showView promises: 320 x 240 for the small view and 640 x
    // 480 for the large.
    m_small.view = View::Small;
    m_small.size = {320, 240};
    m_small.layout = detection::CaptionLayout::Small;
    m_large.view = View::Large;
    m_large.size = {640, 480};
    m_large.layout = detection::CaptionLayout::Large;
}

detection::Source AnalysisRun::takeSource() { return detection::parseSource(m_texts.source); }

bool AnalysisRun::beginWork(detection::DetectionRun& run)
{
    // The source's frame rate is fixed once per run; a rate of 0 or NaN records at 30.
    m_recordingFps = detection::recordingFrameRate(run.framesPerSecond());
    // Missing, empty and unparsable cascades alike leave the classifier empty; a run that
    // detects in no view goes on without one.
    m_cascadeLoad = detection::loadCascade(m_classifier, m_texts.cascade);
    // Always true: a cascade that fails to load does not stop the start. Its message waits in
    // m_cascadeLoad until processView first detects.
    return true;
}

void AnalysisRun::report(detection::RunEvent event, const std::string& message)
{
    // Only three kinds of event reach the sink as failures. The not-open notice carries no
    // message, and NoSignal, SourceEnded and Stopped end or pause silently.
    switch (event) {
    case detection::RunEvent::SourceDoesNotOpen:
        m_sink.sourceDidNotOpen();
        return;
    case detection::RunEvent::StillUnreadable:
    case detection::RunEvent::CascadeDoesNotLoad:
    case detection::RunEvent::OpenCvError:
        m_sink.runFailed(event, QString::fromStdString(message));
        return;
    case detection::RunEvent::NoSignal:
    case detection::RunEvent::SourceEnded:
    case detection::RunEvent::Stopped:
        return;
    }
}

// The views, with the stop question asked before each and after both.
bool AnalysisRun::workOn(cv::Mat& frame, detection::DetectionRun& run)
{
    // Stop is asked before each view, so a Stop during the small view skips the large one; false
    // ends the step with nothing more shown.
    for (ViewWork* work : {&m_small, &m_large}) {
        if (!run.stillRunning())
            return false;
        // A view whose video is off is skipped whole. Its recording is then neither written nor
        // opened or closed until video is on again.
        if (m_state.switches(work->view).video.load() && !processView(*work, frame))
            return false;
    }
    return run.stillRunning();
}

bool AnalysisRun::processView(ViewWork& work, const cv::Mat& frame)
{
    const ViewSwitches& switches = m_state.switches(work.view);
    // makeView fills work.images: the image that is captioned, marked and shown, and the grey
    // image that detection reads. Both live in ViewWork and are refilled each frame.
    if (const detection::Outcome made = detection::makeView(frame, work.size, work.images); !made)
        return fail(RunFailure::OpenCvError, made.message);
    cv::Mat& image = work.images.image;

    // The caption is built again each frame, so a change of scale factor or neighbours in the
    // window shows on the next frame.
    const std::string caption =
        detection::captionText(m_texts.cascade, m_state.scaleFactor.load(), m_state.minNeighbours.load());
    if (const detection::Outcome drawn = detection::drawCaption(image, caption, work.layout); !drawn)
        return fail(RunFailure::OpenCvError, drawn.message);

    if (switches.detection.load()) {
        const detection::Outcome found = detection::detectObjects(
            m_classifier, work.images.grey, m_state.scaleFactor.load(), m_state.minNeighbours.load(), m_detections);
        // The load's own message is preferred, so the operator reads why the cascade failed, for
        // example a feature index out of range. The detector's message is used only when the load
        // left none.
        if (found.status == detection::Outcome::Status::EmptyCascade)
            return fail(RunFailure::CascadeDoesNotLoad,
                        m_cascadeLoad.message.empty() ? found.message : m_cascadeLoad.message);
        if (!found)
            return fail(RunFailure::OpenCvError, found.message);
        // The sink gets the raw rectangles before any marks are drawn. m_detections is shared by
        // both views and overwritten for each.
        m_sink.detectionsFound(work.view, m_detections);
        for (std::size_t i = 0; i < m_detections.size(); ++i) {
            const detection::Outcome marked = detection::drawDetectionMarks(
                image, m_detections.rectangles[i], m_detections.levelWeights[i],
                detection::rectangleColour(m_state.white.load()), detection::DotStyle::Inside);
            if (!marked)
                return fail(RunFailure::OpenCvError, marked.message);
        }
    }

    // Only a recording opened on an earlier frame is written. The frame on which a recording opens
    // is not in it, so an 8-frame run recorded from the start holds 7 frames.
    if (work.recording) {
        try {
            // The views are BGRA; the recording gets a three-channel BGR copy in forRecording,
            // whose buffer is reused each frame.
            cv::cvtColor(image, work.forRecording, cv::COLOR_BGRA2BGR);
        } catch (const cv::Exception& e) {
            return fail(RunFailure::OpenCvError, e.what());
        }
        if (!work.recording->write(work.forRecording))
            return fail(RunFailure::OpenCvError, "the recording could not be written");
    }
    // The switch is followed after the write, so switching off still records the current frame
    // before the file closes.
    followRecordingSwitch(work);

    m_sink.showView(work.view, image);
    return true;
}

void AnalysisRun::followRecordingSwitch(ViewWork& work)
{
    const bool wanted = m_state.switches(work.view).recording.load();
    // Switching off clears the refusal, so the next switch-on tries to open once more.
    if (!wanted) {
        work.recordingRefused = false;
        closeRecording(work);
        return;
    }
    // After a refusal nothing is retried while the switch stays on: one notice per switch-on,
    // however many frames follow.
    if (work.recording || work.recordingRefused)
        return;
    // The folder is read when the recording opens; it receives frames from the next frame on.
    const QString folder = m_state.recordFolder();
    work.recording = CreateRecorder(folder, m_texts.cascade, work.size, m_recordingFps);
    if (work.recording) {
        m_sink.recordingOpened(work.view, work.recording->path());
    } else {
        work.recordingRefused = true;
        m_sink.recordingFailed(work.view, folder);
    }
}

void AnalysisRun::closeRecording(ViewWork& work)
{
    if (!work.recording)
        return;
    // The path is taken before reset, since the Recording is gone afterwards.
    const QString path = work.recording->path();
    work.recording.reset();
    m_sink.recordingClosed(work.view, path);
}

// Run end: every recording still open is closed; the run then releases the source.
void AnalysisRun::finishWork()
{
    // Both views are closed whether their video is on or not, since a view with video off can
    // still hold an open recording.
    for (ViewWork* work : {&m_small, &m_large})
        closeRecording(*work);
}

} // namespace oskarda
