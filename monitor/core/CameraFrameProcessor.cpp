/*
 * Turns one camera frame into everything the camera shows and sends: a grey copy is searched with
 * the cascade, the hits are marked on a 320 x 240 BGRA view, datagrams and a PNG snapshot go to
 * the sink, and the view, with its labels, is written to a recording opened on demand. process
 * runs these steps in a fixed order and reuses its member Mats from frame to frame. The recorder
 * and the failure flag carry the recording's state across frames. followRecordingFlag is the only
 * place that closes the recording and clears the failure flag while the camera runs; the
 * destructor also closes it.
 */
#include "monitor/core/CameraFrameProcessor.h"

#include "detection/Marking.h"
#include "detection/Recorder.h"
#include "monitor/core/Datagrams.h"
#include "monitor/core/MonitorLog.h"
#include "monitor/core/Panes.h"
#include "monitor/core/Snapshot.h"
#include "platform/TimeStamp.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace monitor {
namespace {

// BGR order with a fourth value of 0, so marks and texts drawn on the BGRA view leave its alpha at
// 0.
const cv::Scalar kRed(0, 0, 255, 0);
const cv::Scalar kBlack(0, 0, 0, 0);
const cv::Scalar kWhite(255, 255, 255, 0);

// Small plain Hershey text at scale 0.9, red, one pixel thick, with the origin at the text's
// bottom-left.
void drawLabel(cv::Mat& view, const char* text, cv::Point at)
{
    cv::putText(view, text, at, cv::FONT_HERSHEY_PLAIN, 0.9, kRed, 1, cv::LINE_8, false);
}

// The corner of a full-frame point in the view, rounded.
int mapped(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

// The suite's recorder behind the processor's small interface.
class SuiteRecorder : public FrameRecorder {
public:
    explicit SuiteRecorder(std::unique_ptr<detection::Recording> recording) : m_recording(std::move(recording)) {}
    // Forwards each frame unchanged; the wrapped recording completes its file when this object is
    // destroyed.
    bool write(const cv::Mat& bgr) override { return m_recording->write(bgr); }

private:
    std::unique_ptr<detection::Recording> m_recording;
};

} // namespace

// Always opened at the view's size, since the recorder is given only the 320 x 240 view; a null
// from the suite passes on as null.
std::unique_ptr<FrameRecorder> openRecording(const QString& wantedPath, int framesPerSecond)
{
    auto recording = detection::openRecording(wantedPath, cv::Size(kViewWidth, kViewHeight), framesPerSecond);
    if (!recording)
        return nullptr;
    return std::make_unique<SuiteRecorder>(std::move(recording));
}

// The number is widened before the + 1 so that a camera number of INT_MAX cannot overflow; camera
// 0 in folder "rec" gives "rec/Camera 1 " followed by the name and the stamp.
QString recordingPath(const QString& folder, int cameraNumber, const QString& cameraName, const QDateTime& localTime)
{
    return folder + QStringLiteral("/Camera %1 ").arg(static_cast<qint64>(cameraNumber) + 1) + cameraName
           + platform::fileTimeStamp(localTime) + QStringLiteral(".avi");
}

std::string recordingCaptionText(const QString& cameraName, const QDateTime& localTime)
{
    return (cameraName + platform::fileTimeStamp(localTime)).toStdString();
}

// For example, 1.2 stays 1.2, while 1.0, 0.5, NaN and infinity all become 1.01.
double usableScaleFactor(double stored) { return std::isfinite(stored) && stored > 1.0 ? stored : 1.01; }

CameraFrameProcessor::CameraFrameProcessor(cv::CascadeClassifier& classifier, DatagramSink* sink,
                                           RecorderFactory recorders, Clock clock, int recordingFrameRate)
    : m_classifier(classifier),
      m_sink(sink),
      m_recorders(std::move(recorders)),
      m_clock(std::move(clock)),
      m_frameRate(recordingFrameRate)
{
}

// Destroying the recorder here completes a recording still in progress.
CameraFrameProcessor::~CameraFrameProcessor() { closeRecording(); }

// An open recorder wins: On is returned even if the flag was set by an earlier failure.
RecordingState CameraFrameProcessor::recordingState() const
{
    if (m_recorder)
        return RecordingState::On;
    return m_recordingFailed ? RecordingState::Failed : RecordingState::Off;
}

void CameraFrameProcessor::closeRecording()
{
    if (m_recorder) {
        qCDebug(monitorLog(), "Recording Off\n");
        m_recorder.reset();
    }
}

// Only the off switch clears the failure, so the next switch on tries to open again.
void CameraFrameProcessor::followRecordingFlag(const CameraRecord& settings)
{
    if (!settings.recording()) {
        closeRecording();
        m_recordingFailed = false;
    }
}

// The flag is followed first, so a frame that arrives with recording off closes the file before
// anything else. A failure sets m_recordingFailed, which skips later tries, so recordingJustFailed
// is set once per switch on. A missing factory also counts as a failure.
bool CameraFrameProcessor::openRecordingIfAsked(const CameraRecord& settings, FrameResult& result)
{
    followRecordingFlag(settings);
    if (!settings.recording() || m_recorder || m_recordingFailed)
        return true;
    qCDebug(monitorLog(), "Recording On\n");
    // An empty folder would put the file at the root: it counts as a failure, untried.
    const QString folder = settings.recordingFolder();
    if (!folder.isEmpty() && m_recorders)
        m_recorder = m_recorders(recordingPath(folder, settings.cameraNumber(), settings.cameraName(), m_clock()),
                                 m_frameRate);
    if (!m_recorder) {
        m_recordingFailed = true;
        result.recordingJustFailed = true;
    }
    return true;
}

// Each corner is mapped on its own and the size is taken from the difference. At 0.5, x = 101 with
// width 50 gives left lround(50.5) = 51 and right lround(75.5) = 76, so the width is 25. A failed
// draw stops the loop, and datagrams for the earlier detections have already gone.
bool CameraFrameProcessor::drawMarksAndSend(cv::Mat& image, const CameraRecord& settings, double scaleX, double scaleY)
{
    const cv::Scalar rectangle = detection::rectangleColour(settings.roiColour() == 0);
    const bool send = settings.udp() && m_sink;
    for (std::size_t i = 0; i < m_detections.size(); ++i) {
        const cv::Rect& found = m_detections.rectangles[i];
        cv::Rect mark = found;
        if (scaleX != 1.0 || scaleY != 1.0) {
            const int left = mapped(found.x, scaleX), top = mapped(found.y, scaleY);
            mark = cv::Rect(left, top, mapped(found.x + found.width, scaleX) - left,
                            mapped(found.y + found.height, scaleY) - top);
        }
        if (!detection::drawDetectionMarks(image, mark, m_detections.levelWeights[i], rectangle,
                                           detection::DotStyle::Inside))
            return false;
        // In the stream's own pixels, whatever the view shows.
        if (send)
            m_sink->sendDetection(settings.cameraNumber(), settings.cameraName(), found, m_detections.levelWeights[i]);
    }
    return true;
}

// The black box is measured at scale 1.0, larger than the 0.75 text drawn in it, so it covers the
// caption fully.
void CameraFrameProcessor::drawRecordingLabels(const CameraRecord& settings)
{
    drawLabel(m_view, "REC", {5, 15});
    // Placed from the view's own height, so the recording's only time stamp is always seen.
    const std::string caption = recordingCaptionText(settings.cameraName(), m_clock());
    int baseline = 0;
    const cv::Size text = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
    const int m = kViewHeight;
    cv::rectangle(m_view, cv::Point(5, m + baseline - 4), cv::Point(text.width + 5, m - text.height - 6), kBlack,
                  cv::FILLED);
    cv::putText(m_view, caption, cv::Point(5, m - 4), cv::FONT_HERSHEY_PLAIN, 0.75, kWhite, 1, cv::LINE_8, false);
}

// Any failure returns at once with the recording state as it stands; a single-channel frame is
// used as the grey image without conversion.
FrameResult CameraFrameProcessor::process(const cv::Mat& frame, const CameraRecord& settings, long long streamFrames)
{
    FrameResult result;
    const auto fail = [&](FrameResult::Status status, std::string message) {
        result.status = status;
        result.message = std::move(message);
        result.recording = recordingState();
        return result;
    };
    const cv::Size viewSize(kViewWidth, kViewHeight);
    try {
        // Detection on the full frame as read.
        if (frame.channels() == 1)
            m_grey = frame;
        else if (const detection::Outcome grey = detection::makeGrey(frame, m_grey); !grey)
            return fail(FrameResult::Status::OpenCvError, grey.message);
        const detection::Outcome found = detection::detectObjects(
            m_classifier, m_grey, usableScaleFactor(settings.scaleFactor()), settings.minNeighbours(), m_detections);
        // An empty cascade is reported apart from other OpenCV errors.
        if (found.status == detection::Outcome::Status::EmptyCascade)
            return fail(FrameResult::Status::CascadeFailed, found.message);
        if (!found)
            return fail(FrameResult::Status::OpenCvError, found.message);

        const auto toBgra = [](const cv::Mat& in, cv::Mat& out) {
            cv::cvtColor(in, out, in.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
        };
        // A frame no larger than the view in either direction is only ever enlarged, so it is
        // marked first.
        if (frame.cols <= kViewWidth && frame.rows <= kViewHeight) {
            // No line of the frame is lost in the resize: mark the frame itself, then resize.
            if (frame.channels() == 4)
                cv::cvtColor(frame, m_marked, cv::COLOR_BGRA2BGR);
            else
                frame.copyTo(m_marked);
            if (!drawMarksAndSend(m_marked, settings, 1.0, 1.0))
                return fail(FrameResult::Status::OpenCvError, "marks could not be drawn");
            cv::resize(m_marked, m_resized, viewSize, 0, 0, cv::INTER_LINEAR);
            toBgra(m_resized, m_view);
        } else {
            // A downscale skips lines and with them one-pixel marks: resize first, then mark
            // the view at the mapped places.
            cv::resize(frame, m_resized, viewSize, 0, 0, cv::INTER_LINEAR);
            toBgra(m_resized, m_view);
            // The scales map the stream's pixels onto the view; a 640 x 480 frame gives 0.5 on
            // both axes.
            if (!drawMarksAndSend(m_view, settings, double(kViewWidth) / frame.cols, double(kViewHeight) / frame.rows))
                return fail(FrameResult::Status::OpenCvError, "marks could not be drawn");
        }

        // The snapshot shows the marks, not the labels drawn below.
        if (settings.imageCapture() && m_sink) {
            const cv::Mat picture =
                snapshotPicture(m_view, snapshotCaptionText(settings.cameraName(), settings.cameraNumber(), m_clock()));
            m_sink->sendSnapshot(settings.cameraNumber(), settings.cameraName(), encodePng(picture));
        }

        // Its result is not used; recordingJustFailed reaches the caller through result.
        openRecordingIfAsked(settings, result);
        if (m_recorder) {
            drawRecordingLabels(settings);
            cv::cvtColor(m_view, m_forRecording, cv::COLOR_BGRA2BGR);
            // Bounded at ten seconds of the stream, so that one frame never holds the camera
            // for long.
            const long long writes = std::clamp<long long>(streamFrames, 1, 10LL * std::max(1, m_frameRate));
            for (long long i = 0; i < writes; ++i) {
                if (!m_recorder->write(m_forRecording))
                    return fail(FrameResult::Status::OpenCvError, "the recording could not be written");
            }
        }
        if (settings.udp())
            drawLabel(m_view, "UDP", {50, 15});
        // Drawn at the same place as "UDP", so with both switches on this label is drawn over it.
        if (settings.imageCapture())
            drawLabel(m_view, "UDP Image Capture", {50, 15});
    } catch (const cv::Exception& e) {
        // OpenCV exceptions from any step become OpenCvError, so a throw never escapes process.
        return fail(FrameResult::Status::OpenCvError, e.what());
    }
    result.recording = recordingState();
    return result;
}

} // namespace monitor
