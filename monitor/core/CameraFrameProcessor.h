#pragma once
// One camera's work on one frame: detect on the full frame, mark, send the datagrams, record
// the view with its caption, and make the 320 x 240 view its pane shows. Plain code on one
// frame at a time; the thread, the capture and the window live elsewhere.
#include "detection/Detection.h"
#include "detection/SourceRule.h"
#include "monitor/core/CameraRecord.h"

#include <QDateTime>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <functional>
#include <memory>
#include <string>

namespace monitor {

class DatagramSink;

// An open recording: closing (destroying) it completes the file.
class FrameRecorder {
public:
    virtual ~FrameRecorder() = default;
    // One 320 x 240 BGR frame; false when it could not be written.
    virtual bool write(const cv::Mat& bgr) = 0;
};

// Opens a recording at (about) the wanted path at the frame rate; null when no writer opened.
using RecorderFactory = std::function<std::unique_ptr<FrameRecorder>(const QString& wantedPath, int framesPerSecond)>;
// The suite's recorder: MJPG in .avi through OpenCV's FFmpeg back end, 320 x 240, colour; a
// name already taken in the same second gets " (2)", " (3)", ...
std::unique_ptr<FrameRecorder> openRecording(const QString& wantedPath, int framesPerSecond);

using Clock = std::function<QDateTime()>;

// "<folder>/Camera <number + 1> <name> YYYY-MM-DD HH-MM-SS.avi".
QString recordingPath(const QString& folder, int cameraNumber, const QString& cameraName, const QDateTime& localTime);
// "<name> YYYY-MM-DD HH-MM-SS": the recording's caption.
std::string recordingCaptionText(const QString& cameraName, const QDateTime& localTime);

// A scale factor the detector accepts: one that is not finite or not above 1 is taken as 1.01,
// the smallest the settings dialog stores.
double usableScaleFactor(double stored);

enum class RecordingState {
    Off,
    On,
    Failed, // the writer did not open; not tried again until the flag goes off and on
};

struct FrameResult {
    enum class Status {
        Ok,
        CascadeFailed, // the classifier holds no cascade
        OpenCvError,   // any other OpenCV error: the camera ends
    };
    Status status = Status::Ok;
    std::string message;
    RecordingState recording = RecordingState::Off;
    // This frame's attempt to open a recording failed (reported once).
    bool recordingJustFailed = false;
};

class CameraFrameProcessor {
public:
    CameraFrameProcessor(cv::CascadeClassifier& classifier, DatagramSink* sink, RecorderFactory recorders, Clock clock,
                         int recordingFrameRate);
    ~CameraFrameProcessor();

    // The frame steps on one BGR frame (as read) with the record snapshot of this frame.
    // `streamFrames` is how many of the stream's frames this one stands for (itself and those
    // dropped unseen before it): a recording writes it that many times, so that it keeps the
    // stream's time however many frames detection had to leave out.
    FrameResult process(const cv::Mat& frame, const CameraRecord& settings, long long streamFrames = 1);
    // The frame rate of recordings opened from now on (the stream's, once it has opened).
    void setRecordingFrameRate(int framesPerSecond) { m_frameRate = framesPerSecond; }
    // Follows the recording flag alone, for frames that did not come: switching it off still
    // closes the recording.
    void followRecordingFlag(const CameraRecord& settings);
    // Closes a recording in progress (the end of the camera).
    void closeRecording();

    // The last view: 320 x 240, BGRA, fourth channel as drawn (0 for marks and texts).
    const cv::Mat& view() const { return m_view; }
    RecordingState recordingState() const;

private:
    bool drawMarksAndSend(cv::Mat& image, const CameraRecord& settings, double scaleX, double scaleY);
    bool openRecordingIfAsked(const CameraRecord& settings, FrameResult& result);
    void drawRecordingLabels(const CameraRecord& settings);

    cv::CascadeClassifier& m_classifier;
    DatagramSink* m_sink;
    RecorderFactory m_recorders;
    Clock m_clock;
    int m_frameRate;

    cv::Mat m_grey;
    cv::Mat m_marked; // a small frame marked before it is resized
    cv::Mat m_resized;
    cv::Mat m_view;
    cv::Mat m_forRecording;
    std::unique_ptr<FrameRecorder> m_recorder;
    bool m_recordingFailed = false;
    detection::Detections m_detections;
};

} // namespace monitor
